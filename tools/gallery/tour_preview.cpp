/*
 * Draws the onboarding tour's overlay over the rendered page from a "step:mode" text. The text is
 * parsed into a TourView, and the modal modes need nothing else. Guided mode also looks for the
 * spot the step points at, first in an open dialog and then on the current route, and adds a
 * control of its own when the target is absent. The view must be complete, target rectangle
 * included, before the overlay receives it.
 */
#include "tour_preview.h"

#include "ui/shell/app_router.h"
#include "state/tour/tour_engine.h"
#include "ui/tour/onboarding_tour_overlay.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/navigator.h"
#include "ui/tour/tour_target.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <optional>

namespace {

// The position in `names` is cast straight to TourStep, so the names must follow the enum's order
// and cover kTourStepCount entries. For example "sale" is at index 4 and gives TourStep(4).
std::optional<TourStep> stepNamed(const QString& name) {
  const char* names[] = {"welcome", "product", "openCash", "shifts", "sale", "closure", "done"};
  for (int i = 0; i < kTourStepCount; ++i) {
    if (name == QLatin1String(names[i])) return TourStep(i);
  }
  return std::nullopt;
}

// The shell's navigator is preferred and the root one is used only without it. Null when there is
// no navigator or it has no page.
QWidget* currentPage(Router* router) {
  Navigator* nav = router->shellNavigator() ? router->shellNavigator() : router->rootNavigator();
  PageRoute* top = nav ? nav->topPage() : nullptr;
  return top ? top->page() : nullptr;
}

// A control in place of one the screen does not have yet, where the screen will put it.
void standIn(QWidget* page, const QString& id) {
  // The places are worked out once from the page's present size and do not follow a later resize.
  // On a page of 1280 by 800, "checkout" lands at x 936, y 712, which leaves 24 pixels to the
  // right and below.
  const int w = page->width(), h = page->height();
  QWidget* control = nullptr;
  if (id == QLatin1String("saleSearch")) {
    auto* field = new QLineEdit(page);
    field->setPlaceholderText(QStringLiteral("Buscar producto por nombre o código…"));
    field->setGeometry(40, 96, w * 55 / 100, 52);
    control = field;
  } else {
    struct Place {
      const char* id;
      const char* label;
      QRect rect;
    } places[] = {
        {"newProduct", "Nuevo Producto", QRect(w - 224, 24, 200, 48)},
        {"dashboardMain", "Abrir Caja Global", QRect(24, 24, 240, 52)},
        {"checkout", "COBRAR ₡1,500.00", QRect(w - 344, h - 88, 320, 64)},
        {"closeBox", "CERRAR CAJA", QRect(w / 2 - 110, 280, 220, 52)},
    };
    for (const Place& p : places) {
      if (id != QLatin1String(p.id)) continue;
      auto* button = new QPushButton(QString::fromUtf8(p.label), page);
      button->setProperty("variant", "primary");
      button->setGeometry(p.rect);
      control = button;
    }
  }
  // An id without a place adds nothing to the page.
  if (!control) return;
  // A child added to a parent that is already visible stays hidden until it is shown. The
  // TourTarget then ties it to the id by which showTourPreview asks for its rectangle.
  control->show();
  new TourTarget(id, control);
}

}  // namespace

bool showTourPreview(AppRootView& root, const QString& spec) {
  // "sale:guided" gives step "sale" and mode "guided"; "sale" alone gives an empty mode, taken as
  // normal. The mode is everything after the first colon, so "sale:tip:x" is rejected as unknown.
  const QString stepName = spec.section(QLatin1Char(':'), 0, 0);
  const QString mode = spec.section(QLatin1Char(':'), 1);
  const std::optional<TourStep> step = stepNamed(stepName);
  if (!step) {
    std::fprintf(stderr, "gallery: unknown tour step \"%s\"\n", qPrintable(stepName));
    return false;
  }
  TourView view;
  view.step = *step;
  view.content = tourContentFor(*step, false);
  view.kind = TourView::Kind::modal;
  if (mode.isEmpty() || mode == QLatin1String("normal")) {
    view.mode = TourModalMode::normal;
  } else if (mode == QLatin1String("celebrating")) {
    view.mode = TourModalMode::celebrating;
  } else if (mode == QLatin1String("skip")) {
    view.mode = TourModalMode::confirmSkip;
  } else if (mode == QLatin1String("tip")) {
    // The payment tip belongs to the sale step and replaces whichever step was named, though that
    // name still has to be a valid one.
    view.step = TourStep::sale;
    view.content = tourPaymentTipContent();
    view.paymentTip = true;
  } else if (mode == QLatin1String("guided")) {
    view.kind = TourView::Kind::guided;
    view.showStepBar = true;
    Router* router = root.router();
    const QString path = router ? router->currentPath() : QString();
    // A dialog open over the page (--dialog) is where the tour points.
    QCoreApplication::processEvents();
    view.spot = TourEngine::dialogSpotFor(*step, TourTargets::lookup());
    if (!view.spot) view.spot = TourEngine::spotFor(*step, path, TourTargets::lookup());
    // Not an error: the overlay is still shown, without a target, and the note goes to stdout.
    if (!view.spot) {
      std::printf("gallery: the %s step points at nothing on %s\n", qPrintable(stepName), qPrintable(path));
    } else {
      // The events are handled after the control is added and before its rectangle is read, so
      // that pending layout work is done by then.
      if (!TourTargets::find(view.spot->targetId)) {
        if (QWidget* page = currentPage(router)) standIn(page, view.spot->targetId);
        QCoreApplication::processEvents();
      }
      view.targetRect = TourTargets::rectOf(view.spot->targetId);
    }
  } else {
    std::fprintf(stderr, "gallery: unknown tour mode \"%s\" (normal, celebrating, skip, tip, guided)\n",
                 qPrintable(mode));
    return false;
  }
  auto* overlay = new OnboardingTourOverlay;
  overlay->addTo(&root);
  overlay->showView(view);
  return true;
}
