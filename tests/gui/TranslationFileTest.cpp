// The English translation (translations/murokey_en.ts) against the sources:
// every text of the program is translated, nothing is left over, and no
// Chinese text of the interface bypasses the translation.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace murokey::test {
namespace {

struct TsMessage {
  QString context;
  QString source;
  QString translation;
  QString type;  // "" when finished; "unfinished", "vanished", "obsolete"
};

std::vector<TsMessage> ReadTs(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
  std::vector<TsMessage> messages;
  QXmlStreamReader xml(&file);
  QString context;
  TsMessage message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement() && xml.name() == u"message") messages.push_back(message);
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      message = TsMessage{context, {}, {}, {}};
    } else if (xml.name() == u"source") {
      message.source = xml.readElementText();
    } else if (xml.name() == u"translation") {
      message.type = xml.attributes().value(QStringLiteral("type")).toString();
      message.translation = xml.readElementText();
    }
  }
  if (xml.hasError()) throw std::runtime_error(path + ": " + xml.errorString().toStdString());
  return messages;
}

std::string Show(const TsMessage& m) {
  return (m.context + QStringLiteral(": \"") + m.source.left(50).replace(QLatin1Char('\n'), " / ") +
          QStringLiteral("\""))
      .toStdString();
}

bool HasHan(const QString& text) {
  static const QRegularExpression han(
      QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}"
                     "\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
  return han.match(text).hasMatch();
}

QStringList Matches(const QRegularExpression& pattern, const QString& text) {
  QStringList found;
  for (auto it = pattern.globalMatch(text); it.hasNext();) found << it.next().captured();
  found.sort();
  return found;
}

// The %1 place markers of a text.
std::string Markers(const QString& text) {
  static const QRegularExpression marker(QStringLiteral("%\\d+"));
  return Matches(marker, text).join(QLatin1Char(' ')).toStdString();
}

// The bracketed groups of plain ASCII that a translation carries over: keys
// such as "(F7)", file patterns such as "(*.txt)", "('A'..'Z')".
QStringList AsciiGroups(const QString& text) {
  static const QRegularExpression group(QStringLiteral("\\([\\x{20}-\\x{7E}]*\\)"));
  return Matches(group, text);
}

TEST(TranslationFile, EveryTextIsTranslatedIntoEnglish) {
  const std::vector<TsMessage> messages = ReadTs(MUROKEY_TRANSLATIONS);
  ASSERT_GT(messages.size(), 100u);
  for (const TsMessage& m : messages) {
    EXPECT_TRUE(m.type.isEmpty()) << Show(m) << " is " << m.type.toStdString();
    EXPECT_FALSE(m.translation.isEmpty()) << Show(m) << " has no translation";
    EXPECT_FALSE(HasHan(m.translation)) << Show(m) << " is translated with Chinese";
    EXPECT_EQ(Markers(m.translation), Markers(m.source)) << Show(m);
    for (const QString& group : AsciiGroups(m.source)) {
      EXPECT_TRUE(m.translation.contains(group))
          << Show(m) << " lost " << group.toStdString() << " in translation";
    }
  }
}

// lupdate over the sources finds exactly the texts of the kept file: a text
// added (or changed) without its translation, or one gone from the sources,
// fails here. Refresh the file with the update_translations target.
TEST(TranslationFile, TheSourcesHoldNoTextTheFileLacks) {
  TempDir dir;
  const std::string copy = dir / "murokey_en.ts";
  std::filesystem::copy_file(MUROKEY_TRANSLATIONS, copy);
  std::vector<std::string> argv = {MUROKEY_LUPDATE};
  for (const QString& option : QStringLiteral(MUROKEY_LUPDATE_OPTIONS).split(QLatin1Char(' ')))
    argv.push_back(option.toStdString());
  argv.insert(argv.end(), {MUROKEY_SOURCE_DIR "/src", "-ts", copy});
  const ClientResult r = RunClient(argv, 120s);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

  const std::vector<TsMessage> kept = ReadTs(MUROKEY_TRANSLATIONS);
  QSet<QString> keptKeys;
  for (const TsMessage& m : kept) keptKeys << m.context + QChar(0) + m.source;
  for (const TsMessage& m : ReadTs(copy)) {
    if (m.type == u"unfinished")
      ADD_FAILURE() << Show(m) << " is new in the sources and has no translation";
    else if (m.type == u"vanished" || m.type == u"obsolete")
      ADD_FAILURE() << Show(m) << " is no longer in the sources";
    else
      EXPECT_TRUE(keptKeys.contains(m.context + QChar(0) + m.source)) << Show(m);
  }
}

// A Chinese text in a string literal is a text of the interface, so it goes
// through the translation: tr(), QCoreApplication::translate() or
// QT_TR_NOOP/QT_TRANSLATE_NOOP. The exceptions are vault content, written
// into the vault as it is (the folders a reset makes), and the report labels,
// which the core holds in both languages.
TEST(TranslationFile, NoChineseTextBypassesTheTranslation) {
  const QStringList exempt = {QStringLiteral("core/vault/VaultTree.cpp"),
                              QStringLiteral("core/reports/Report.cpp")};
  const QString root = QStringLiteral(MUROKEY_SOURCE_DIR "/src/");
  // A literal (or a run of adjacent ones), and what stands before it.
  static const QRegularExpression literal(QStringLiteral("((?:\"(?:[^\"\\\\\\n]|\\\\.)*\"\\s*)+)"));
  static const QRegularExpression translated(
      QStringLiteral("(\\btr|\\btranslate\\(\\s*\"[^\"]*\"\\s*,|QT_TR_NOOP|QT_TRANSLATE_NOOP\\(\\s*"
                     "\"[^\"]*\"\\s*,)"
                     "\\s*\\(?\\s*$"));
  static const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
  int files = 0;
  for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    const QString relative = path.mid(root.size());
    ++files;
    if (exempt.contains(relative)) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    // Comments are blanked (kept as long, so offsets stay); a "//" inside a
    // literal is rare enough in this code to be taken as a comment.
    for (auto m = comment.globalMatch(text); m.hasNext();) {
      const auto c = m.next();
      if (!HasHan(c.captured())) continue;
      text.replace(c.capturedStart(), c.capturedLength(), QString(c.capturedLength(), u' '));
    }
    for (auto m = literal.globalMatch(text); m.hasNext();) {
      const auto l = m.next();
      if (!HasHan(l.captured())) continue;
      const QString before = text.left(l.capturedStart()).right(120);
      if (!translated.match(before).hasMatch()) {
        const qsizetype line = text.left(l.capturedStart()).count(QLatin1Char('\n')) + 1;
        ADD_FAILURE() << "src/" << relative.toStdString() << ":" << line << ": "
                      << l.captured().simplified().left(60).toStdString() << " is not translated";
      }
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace murokey::test
