#pragma once
// Small building blocks of the print design previews: styled labels, a
// label-value line, a table whose column stretches follow fixed proportions,
// and the white sheet with a soft shadow. Every text is a QLabel, so what a
// preview shows can be read back.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <vector>

class QBoxLayout;
class QGridLayout;
class QVBoxLayout;

namespace preview_parts {

inline const QColor kGrey(0x75, 0x75, 0x75);
inline const QColor kPurple(0x51, 0x2D, 0xA8);

struct Style {
  double size = 14;
  int weight = QFont::Normal;
  bool italic = false;
  QColor color = QColor(0x21, 0x21, 0x21);
  bool mono = false;  // the roll tickets' "Courier", mapped to a monospace font
  Qt::Alignment align = Qt::AlignLeft;
  double letterSpacing = 0;
};

// The style holds under the app's style sheet (it is the label's own sheet).
QLabel* label(const QString& text, const Style& style, QWidget* parent = nullptr);
// Adds style sheet declarations (a border, a background) to a widget's own
// sheet, keeping what label() put there.
void addStyle(QWidget* widget, const QString& declarations);
// The label at the left end, the value at the right end.
QWidget* line(const QString& left, const QString& right, const Style& style, const Style& valueStyle,
              QWidget* parent = nullptr);

struct TableColumn {
  QString heading;
  double proportion = 1;
  Qt::Alignment align = Qt::AlignLeft;
  bool bold = false;
};
// Rows of cells under an optional heading row; each column's stretch is its
// proportion × 2, so hiding one leaves the others' proportions as they are.
QWidget* table(const std::vector<TableColumn>& columns, const std::vector<QStringList>& rows, bool headings,
               const Style& cell, const Style& heading, QWidget* parent = nullptr);

// A white card with a soft shadow holding a vertical layout.
QFrame* sheet(int width, QVBoxLayout** content, int radius = 4);

QFont monospaceFont();

// Fills `host` with `card` in a vertical scroll area, centred.
void showScrolled(QWidget* host, QFrame* card);

}  // namespace preview_parts
