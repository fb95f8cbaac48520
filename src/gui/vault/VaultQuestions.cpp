/*
 * Implements the save and replace questions over a VaultSession, turning its results and
 * exceptions into message boxes. SaveAskingFirst handles a file another program changed.
 * MayReplaceTree calls it when the user chooses to save before a switch. The Yes answer and
 * FollowOutsideChange both go through Reload, which shows its own errors and reports only success
 * or failure.
 */
#include "gui/vault/VaultQuestions.h"

#include <QCoreApplication>

#include "core/vault/VaultSession.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

namespace {

// The context of this file's texts in the translation.
struct VaultQuestions {
  Q_DECLARE_TR_FUNCTIONS(murokey::VaultQuestions)
};

// The tree is about to be replaced: a drag in progress holds its nodes.
bool Reload(VaultSession& session, QWidget* parent) {
  try {
    // A false result means the password in use no longer opens the file. That and a thrown error
    // both end in false, with the message already shown.
    if (session.Reload()) return true;
    Messages::Error(VaultQuestions::tr("无法重新载入数据库: 当前密码已不能打开该文件!"), parent);
  } catch (const std::exception& e) {
    Messages::Error(ToQString(e.what()), parent);
  }
  return false;
}

}  // namespace

SaveOutcome SaveAskingFirst(VaultSession& session, QWidget* parent) {
  try {
    // The inner try catches only VaultChangedError. Any other error from either Save call reaches
    // the outer handler and yields Failed.
    try {
      session.Save();
      return SaveOutcome::Saved;
    } catch (const VaultChangedError&) {
      const MessageAnswer answer =
          Messages::Show(MessageKind::Confirm,
                         VaultQuestions::tr("数据库文件已被其他程序修改!\n"
                                            "是: 重新载入文件 (放弃本程序中未保存的修改)\n"
                                            "否: 用本程序中的数据覆盖文件\n"
                                            "取消: 暂不保存"),
                         MessageButtons::YesNoCancel, parent);
      if (answer == MessageAnswer::Yes) {
        return Reload(session, parent) ? SaveOutcome::Reloaded : SaveOutcome::Failed;
      }
      // Any answer besides Yes and No, Cancel included, leaves the file as it is.
      if (answer != MessageAnswer::No) return SaveOutcome::Cancelled;
      session.Save(SaveMode::Overwrite);
      return SaveOutcome::Saved;
    }
  } catch (const std::exception& e) {
    Messages::Error(ToQString(e.what()), parent);
    return SaveOutcome::Failed;
  }
}

bool MayReplaceTree(VaultSession& session, QWidget* parent) {
  if (!session.Modified()) return true;
  if (!session.HasVault()) {
    return Messages::Confirm(
        VaultQuestions::tr(
            "当前的修改尚未保存到任何数据库. 打开其他数据库将丢失这些修改, 是否继续?"),
        parent);
  }
  const MessageAnswer answer =
      Messages::Show(MessageKind::Confirm,
                     VaultQuestions::tr("当前数据库有未保存的修改. 打开其他数据库前是否保存?\n"
                                        "是: 保存修改\n"
                                        "否: 放弃修改\n"
                                        "取消: 返回"),
                     MessageButtons::YesNoCancel, parent);
  if (answer == MessageAnswer::No) return true;
  if (answer != MessageAnswer::Yes) return false;
  const SaveOutcome saved = SaveAskingFirst(session, parent);
  // A reload also lets the caller go on, since the edits are gone. Cancelled and Failed keep the
  // current tree.
  return saved == SaveOutcome::Saved || saved == SaveOutcome::Reloaded;
}

void FollowOutsideChange(VaultSession& session, QWidget* parent) {
  if (!session.HasVault() || session.Modified() || !session.ChangedOnDisk()) return;
  if (Reload(session, parent)) {
    Messages::Information(VaultQuestions::tr("数据库文件已被其他程序修改, 已重新载入."), parent);
  }
}

}  // namespace murokey
