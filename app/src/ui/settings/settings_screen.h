#pragma once
// The settings hub ("/ajustes"): a grid of tiles, one per settings area, each
// opening its page (or the support chat); tiles the signed-in user has no
// right for stay visible but locked. Under the grid the version line leads to
// the about page; under the card the compact contact-support footer.

#include "base/state/provider_container.h"
#include "state/settings/settings_rules.h"

#include <QLabel>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

// One tile: hover grows it to 1.04 over 180 ms; a locked tile is muted, shows
// a lock and does nothing.
class ElegantSettingCard : public QWidget {
  Q_OBJECT
public:
  ElegantSettingCard(SettingTile tile, std::function<void(const SettingTile&)> onTap, QWidget* parent = nullptr);
  const SettingTile& tile() const { return tile_; }
  bool isHovered() const { return hovered_; }
  qreal scale() const { return scale_; }
  // Row form below 100 high; compact below 170 on either side.
  bool isRowForm() const { return height() < 100; }
  bool isCompact() const { return height() < 170 || width() < 170; }
  void tap();

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void setHovered(bool hovered);

  SettingTile tile_;
  std::function<void(const SettingTile&)> onTap_;
  bool hovered_ = false;
  qreal scale_ = 1.0;
  qreal look_ = 0.0;  // 0 plain .. 1 hovered
  QVariantAnimation scaleAnim_;
  QVariantAnimation lookAnim_;
};

// The tiles of the session's rights, laid out by chooseSettingsGrid; scrolls
// only when the chosen layout does not fit.
class SettingsGrid : public QScrollArea {
  Q_OBJECT
public:
  explicit SettingsGrid(Ref ref, QWidget* parent = nullptr);
  const SettingsGridChoice& choice() const { return choice_; }
  QList<ElegantSettingCard*> cards() const { return cards_; }
  ElegantSettingCard* card(const QString& title) const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void layoutTiles();
  void open(const SettingTile& tile);

  Ref ref_;
  QWidget* canvas_;
  QList<ElegantSettingCard*> cards_;
  SettingsGridChoice choice_;
  ProviderSubscription authSub_;
};

// "Tallora POS · v1.2.3" with the logo; a tap opens the about page.
class SettingsFooter : public QLabel {
public:
  explicit SettingsFooter(Ref ref, QWidget* parent = nullptr);
  static QString text(const QString* version);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  ProviderSubscription versionSub_;
};

class SettingsScreen : public QWidget {
  Q_OBJECT
public:
  explicit SettingsScreen(Ref ref, QWidget* parent = nullptr);
  SettingsGrid* grid() const { return grid_; }
  bool isCompact() const { return compact_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void applyMeasures();

  Ref ref_;
  QVBoxLayout* outer_;
  QLabel* title_;
  QWidget* card_;
  QVBoxLayout* cardLayout_;
  SettingsGrid* grid_;
  bool compact_ = false;
};
