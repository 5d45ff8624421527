// The sign-in dialog's first frame over a busy page: from the push of the
// popup (with the sign-in's blurred backdrop) to its first paint
// (its start: the popup itself paints a few fills), and the longest block of the main thread in the half second after, while
// the backdrop is taken, blurred and faded in. Offscreen, 1366 x 768.
//
//   QT_QPA_PLATFORM=offscreen signin_bench [rounds] [--benchmark_out=FILE]

#include "ui/access/login_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route.h"

#include "support/bench_out.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A page as full as a dashboard: cards of labels and buttons, styled.
QWidget* busyPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  for (int i = 0; i < 120; ++i) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(QStringLiteral("#card{background:#fafafa;border:1px solid #ddd;border-radius:12px;}"));
    auto* col = new QVBoxLayout(card);
    col->addWidget(new QLabel(QStringLiteral("Producto %1").arg(i)));
    col->addWidget(new QLabel(QStringLiteral("₡%1").arg(i * 125)));
    col->addWidget(new QPushButton(QStringLiteral("Agregar")));
    grid->addWidget(card, i / 12, i % 12);
  }
  return page;
}

class FirstPaint : public QObject {
public:
  QElapsedTimer* clock;
  qint64 at = -1;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The popup's own paint is a few fills: its start is the frame.
    if (event->type() == QEvent::Paint && at < 0) at = clock->nsecsElapsed();
    (void)watched;
    return false;
  }
};

void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  const int rounds = !args.isEmpty() ? std::max(1, args.first().toInt()) : bench_support::sized(10, 1);
  QWidget window;
  window.resize(1366, 768);
  auto* nav = new Navigator(&window);
  nav->resize(window.size());
  nav->pushPage(QStringLiteral("/"), busyPage());
  window.show();
  spin(300);

  std::vector<double> firstFrame, longestBlock;
  for (int r = 0; r < rounds; ++r) {
    auto* content = new QFrame;
    content->setFixedSize(420, 520);
    QElapsedTimer clock;
    FirstPaint probe;
    probe.clock = &clock;
    clock.start();
    auto* route = new PopupRoute(content, loginDialogOptions(LoginBackdrop::blurred));
    route->installEventFilter(&probe);
    nav->push(route);
    while (probe.at < 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    firstFrame.push_back(double(probe.at) / 1e6);
    // The longest gap between turns of the loop over the next half second.
    qint64 last = clock.nsecsElapsed(), worst = 0;
    while (clock.nsecsElapsed() - probe.at < 500'000'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      const qint64 now = clock.nsecsElapsed();
      worst = std::max(worst, now - last);
      last = now;
    }
    longestBlock.push_back(double(worst) / 1e6);
    if (route->backdrop().isNull()) std::fprintf(stderr, "round %d: no backdrop after half a second\n", r);
    nav->popAllPopups();
    spin(100);
  }
  // What the backdrop costs the main thread: the page drawn into a half-size
  // picture (widgets draw only on this thread; the blur runs elsewhere).
  std::vector<double> render;
  for (int r = 0; r < rounds; ++r) {
    QImage shot(window.size() / 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shot);
    painter.scale(0.5, 0.5);
    QElapsedTimer t;
    t.start();
    nav->routes().first()->render(&painter);
    render.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("sign-in popup over a busy page, %d rounds (median / worst):\n", rounds);
  std::printf("  push to first paint             %7.1f / %7.1f ms\n", median(firstFrame),
              *std::max_element(firstFrame.begin(), firstFrame.end()));
  std::printf("  longest main-thread block after %7.1f / %7.1f ms\n", median(longestBlock),
              *std::max_element(longestBlock.begin(), longestBlock.end()));
  std::printf("  the page drawn at half size      %7.1f / %7.1f ms\n", median(render),
              *std::max_element(render.begin(), render.end()));
  const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  out.add(QStringLiteral("push_to_first_paint"), {{"median_ms", median(firstFrame)}, {"worst_ms", worst(firstFrame)}});
  out.add(QStringLiteral("longest_block_after"),
          {{"median_ms", median(longestBlock)}, {"worst_ms", worst(longestBlock)}});
  out.add(QStringLiteral("page_at_half_size"), {{"median_ms", median(render)}, {"worst_ms", worst(render)}});
  return out.write("signin_bench") ? 0 : 1;
}
