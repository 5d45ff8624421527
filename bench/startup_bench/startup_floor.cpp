// The floor under any cold start on this machine: a bare Qt widgets program
// (no Tallora code, no data) from exec to the first paint of one line of
// text in a window of the host's size. Prints the monotonic clock at that
// paint and its main thread's processor time until then, in ms, and ends;
// startup_bench runs it and subtracts the time it was started at.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

class FirstPaint : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      timespec cpu{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      std::printf("%.3f %.3f\n", std::chrono::duration<double, std::milli>(now).count(),
                  double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* label = new QLabel(QStringLiteral("Tallora POS"));
  FirstPaint watch;
  label->installEventFilter(&watch);
  window.setCentralWidget(label);
  window.setGeometry(240, 160, 800, 600);
  window.show();
  return app.exec();
}
