#pragma once
// "/ajustes/interfaz": the colour mode (light, dark, following the system) and
// the theme style, each stored the moment it is tapped; the theme holder
// follows both, so the whole application changes at once.

#include "ui/design/app_color_scheme.h"
#include "ui/settings/settings_widgets.h"

#include <QAbstractButton>

// A tile of the mode or style choice; `selected` marks the stored one.
class AppearanceTile : public QAbstractButton {
  Q_OBJECT
public:
  AppearanceTile(QString code, QString label, AppIcon icon, QWidget* parent);
  const QString& code() const { return code_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // Style tiles: the preview's colours.
  void setPreview(const AppColorScheme& scheme);
  bool hasPreview() const { return hasPreview_; }
  const AppColorScheme& preview() const { return preview_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString code_;
  QString label_;
  AppIcon icon_;
  bool selected_ = false;
  bool hasPreview_ = false;
  AppColorScheme preview_;
};

// Tiles in rows: `perRow(width)` tiles a row, 12 apart.
class AppearanceTileGrid : public QWidget {
public:
  AppearanceTileGrid(std::function<int(int)> perRow, int tileHeight, QWidget* parent);
  void add(AppearanceTile* tile);
  QList<AppearanceTile*> tiles() const { return tiles_; }
  int perRow() const { return perRow_(width()); }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::function<int(int)> perRow_;
  int tileHeight_;
  QList<AppearanceTile*> tiles_;
};

class AppearanceSettingsScreen : public SettingsPage {
  Q_OBJECT
public:
  explicit AppearanceSettingsScreen(Ref ref, QWidget* parent = nullptr);
  AppearanceTileGrid* modes() const { return modes_; }
  AppearanceTileGrid* styles() const { return styles_; }
  Brightness previewBrightness() const;

private:
  void refresh();

  AppearanceTileGrid* modes_;
  AppearanceTileGrid* styles_;
  ProviderSubscription sub_;
};
