// RandomCollectorWindow: the small borderless window that asks the user to move
// the mouse and samples the cursor until 96 samples are kept. The password
// generator shows it modally (exec): Accepted means CollectedDigest() holds
// a fresh digest; Rejected (Cancel or Esc) leaves the previous one.
#pragma once

#include <QDialog>
#include <memory>

#include "core/tools/RandomCollector.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace murokey {

class RandomCollectorWindow : public QDialog {
  Q_OBJECT

 public:
  // The real cursor (QCursor::pos) and the process-wide random generator.
  explicit RandomCollectorWindow(QWidget* parent = nullptr);
  // For tests: a scripted cursor and generator, both kept by the caller.
  RandomCollectorWindow(CursorSource& cursor, Random& random, QWidget* parent = nullptr);
  ~RandomCollectorWindow() override;

  const RandomCollector::Digest& CollectedDigest() const { return collector_.CollectedDigest(); }
  const RandomCollector& Collector() const { return collector_; }

 public slots:
  void SampleCursor();
  void Cancel();
  // Esc and the window manager's close end up here too.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  void StartCollecting();

  std::unique_ptr<CursorSource> ownCursor_;
  RandomCollector collector_;

  // Controls, named by role; their object names are these without the "_".
  QFrame* panel_;
  QLabel* promptLabel_;
  QProgressBar* progressBar_;
  QPushButton* cancelButton_;
  QTimer* sampleTimer_;
};

}  // namespace murokey
