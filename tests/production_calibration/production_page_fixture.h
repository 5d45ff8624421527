#pragma once
// A production page test: a window with the root navigator (a first page
// beneath, so pushed pages can close) and its snack bars, over the temp
// database of ProductionDataTest. With TALLORA_PRODUCTION_PNG_DIR set,
// snapshot() saves the window there as a PNG, to look at.

#include "../production_model/production_data_fixture.h"

#include "ui/shell/navigator.h"
#include "ui/shell/route.h"
#include "ui/shell/snack_bar_host.h"

#include <QWidget>

class ProductionPageTest : public ProductionDataTest {
protected:
  ProductionPageTest();
  ~ProductionPageTest() override;

  template <class W>
  W* top() {
    auto* popup = qobject_cast<PopupRoute*>(navigator_->topRoute());
    return popup ? qobject_cast<W*>(popup->content()) : nullptr;
  }
  template <class W>
  W* waitForTop() {
    waitUntil([&] { return top<W>() != nullptr; });
    return top<W>();
  }
  QString snackText() const;
  void snapshot(const char* name);

  QWidget window_;
  Navigator* navigator_ = nullptr;
  SnackBarHost* snackBars_ = nullptr;
};
