// The shared pieces screens rebuild with: clearLayout (what happens to the
// widgets, the items kept at the end, a click that clears its own row) and
// the async page (spinner, message, content).

#include "ui/widgets/async_page.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// a, then b in a nested row, then c and a closing stretch.
struct Rows {
  QWidget host;
  QVBoxLayout* column = new QVBoxLayout(&host);
  QPointer<QLabel> a = new QLabel(QStringLiteral("a"), &host);
  QPointer<QLabel> b = new QLabel(QStringLiteral("b"), &host);
  QPointer<QLabel> c = new QLabel(QStringLiteral("c"), &host);

  Rows() {
    column->addWidget(a);
    auto* row = new QHBoxLayout;
    row->addWidget(b);
    column->addLayout(row);
    column->addWidget(c);
    column->addStretch(1);
    host.show();
  }
};

TEST(ClearLayoutTest, TheWidgetsGoLaterAtOnceOrStayAsAsked) {
  {
    Rows r;
    clearLayout(r.column);
    EXPECT_EQ(r.column->count(), 0);
    EXPECT_TRUE(r.host.findChildren<QLabel*>().isEmpty());  // lookups see none of them at once
    ASSERT_FALSE(r.a.isNull());
    EXPECT_TRUE(r.a->isHidden());
    EXPECT_TRUE(r.b->isHidden());  // the nested row's too
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.a.isNull() && r.b.isNull() && r.c.isNull(); }));
  }
  {
    Rows r;
    clearLayout(r.column, ClearedWidgets::deleteNow);
    EXPECT_EQ(r.column->count(), 0);
    EXPECT_TRUE(r.a.isNull());
    EXPECT_TRUE(r.b.isNull());
    EXPECT_TRUE(r.c.isNull());
  }
  {
    Rows r;
    clearLayout(r.column, ClearedWidgets::keep);
    EXPECT_EQ(r.column->count(), 0);
    for (QLabel* l : {r.a.data(), r.b.data(), r.c.data()}) {
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->parentWidget(), &r.host);
      EXPECT_FALSE(l->isHidden());
    }
  }
}

TEST(ClearLayoutTest, KeepsTheLastItemsInTheirPlace) {
  Rows r;
  clearLayout(r.column, ClearedWidgets::deleteNow, 2);
  ASSERT_EQ(r.column->count(), 2);
  EXPECT_EQ(r.column->itemAt(0)->widget(), r.c.data());
  EXPECT_NE(r.column->itemAt(1)->spacerItem(), nullptr);
  EXPECT_TRUE(r.a.isNull());
  EXPECT_TRUE(r.b.isNull());
  EXPECT_FALSE(r.c.isNull());
}

TEST(ClearLayoutTest, AButtonMayClearTheRowItSitsInAndTheNextClickReachesTheNewOne) {
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  int built = 0;
  std::function<void()> rebuild = [&] {
    clearLayout(column);
    auto* button = new QPushButton(QStringLiteral("Quitar"), &host);
    QObject::connect(button, &QPushButton::clicked, &host, [&] { rebuild(); });
    column->addWidget(button);
    button->show();
    ++built;
  };
  rebuild();
  host.show();
  for (int i = 0; i < 3; ++i) {
    auto* current = host.findChild<QPushButton*>();
    ASSERT_NE(current, nullptr);
    QTest::mouseClick(current, Qt::LeftButton);  // the clicked one leaves the lookups at once
  }
  EXPECT_EQ(built, 4);
  EXPECT_EQ(host.findChildren<QPushButton*>().size(), 1);
}

TEST(AsyncPageTest, ShowsOnePageAtATimeAndTheSpinnerTurnsOnlyWhileLoading) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* page = new AsyncPage(40, 4, &window);
  auto* content = new QLabel(QStringLiteral("lista"), page);
  page->setContent(content);
  column->addWidget(page);
  window.show();
  auto* spinner = page->loadingPage()->findChild<Spinner*>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->size(), QSize(40, 40));
  // Loading until told otherwise: the first second after a start.
  EXPECT_TRUE(page->isLoading());
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_TRUE(spinner->isSpinning());
  EXPECT_FALSE(content->isVisible());

  page->showMessage(QStringLiteral("Error: sin conexión"));
  EXPECT_EQ(page->messageLabel()->text(), "Error: sin conexión");
  EXPECT_TRUE(page->messageLabel()->isVisible());
  EXPECT_FALSE(spinner->isSpinning());
  EXPECT_FALSE(page->isLoading());

  page->showContent();
  EXPECT_TRUE(content->isVisible());
  EXPECT_FALSE(page->messageLabel()->isVisible());
  EXPECT_EQ(page->content(), content);
  EXPECT_EQ(page->indexOf(content), 2);  // spinner, message, content

  page->showLoading();
  EXPECT_TRUE(spinner->isSpinning());
  EXPECT_FALSE(content->isVisible());
}

}  // namespace
