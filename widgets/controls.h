// Simple controls of the windows: a radio-button group, a panel shaded top to bottom, push
// buttons with icons, a tabbed pager and a picture box.
#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>

// A titled group of radio buttons laid out in columns, filled column by column.
class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  QStringList Items() const { return items_; }
  void SetColumns(int columns);
  int Columns() const { return columns_; }
  // -1 when no item is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QAbstractButton* Button(int index) const { return group_.button(index); }

  // Run when the user picks an item (not when the program sets ItemIndex).
  std::function<void()> OnClick;

 private:
  void Rebuild();
  QStringList items_;
  int columns_ = 1;
  QButtonGroup group_;
};

// A panel whose background shades vertically from one colour to another, without a bevel.
class TGradientPanel : public QWidget {
 public:
  explicit TGradientPanel(QWidget* parent = nullptr);
  void SetColors(const QColor& top, const QColor& bottom);
  QColor TopColor() const { return top_; }
  QColor BottomColor() const { return bottom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor top_{255, 255, 255};
  QColor bottom_{200, 212, 228};
};

// A push button with a 24-pixel icon that turns into a 16-pixel one while the mouse is over it;
// "&" in the caption marks the letter that presses it with Alt.
class TBitButton : public QPushButton {
 public:
  explicit TBitButton(const QString& caption = {}, QWidget* parent = nullptr);

  // One of the toolkit's icons by name ("novo", "editar", "salvar", "cancelar", "excluir",
  // "sair", "imagem"), or "" for none.
  void SetGlyph(const QString& name);
  void SetGlyphs(const QPixmap& normal, const QPixmap& hot);
  bool Hot() const { return hot_; }

  std::function<void()> OnClick;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowGlyph();
  QPixmap normal_, hotGlyph_;
  bool hot_ = false;
};

// A pager with tabs the user cannot reorder.
class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent = nullptr);
  // A new page at the end; its widgets are placed on it by position.
  QWidget* AddPage(const QString& caption);
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int index) { setCurrentIndex(index); }

  std::function<void()> OnChange;
};

// A picture that cannot be read: a missing file, an unknown extension or undecodable contents.
class EInvalidGraphic : public std::runtime_error {
 public:
  explicit EInvalidGraphic(const std::string& message) : std::runtime_error(message) {}
};

// A picture box; with Stretch the picture fills the box whatever its proportions.
class TImage : public QLabel {
 public:
  explicit TImage(QWidget* parent = nullptr);
  void SetStretch(bool stretch);
  bool Stretch() const { return hasScaledContents(); }
  // The picture type follows the extension (bitmap, JPEG, icon, PNG, GIF); throws EInvalidGraphic.
  void LoadFromFile(const QString& path);
  void SetPicture(const QPixmap& picture);
  QPixmap Picture() const { return pixmap(); }
};

// The pixmap of one of the toolkit's icons ("novo", 24) or a null pixmap for an unknown name.
QPixmap ToolkitIcon(const QString& name, int size);
