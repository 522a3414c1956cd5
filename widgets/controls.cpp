/*
 * Qt widgets with std::function event members, each run through CallEventHandler when the user
 * acts. The radio group deletes and recreates its buttons whenever its items or column count
 * change, and restores the selection by index. The bit button picks one of two glyphs from its
 * hover and enabled state. The picture box checks a file's extension, opens the file, and then
 * lets the decoder judge the format from its contents, throwing EInvalidGraphic at whichever step
 * fails.
 */
#include "widgets/controls.h"

#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <QTabBar>

#include "widgets/ansi_edge.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  group_.setExclusive(true);
  // idClicked comes from clicks and not from setChecked, so SetItemIndex and Rebuild never run
  // OnClick.
  connect(&group_, &QButtonGroup::idClicked, this, [this](int) {
    if (OnClick) CallEventHandler(OnClick);
  });
}

void TRadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = columns < 1 ? 1 : columns;
  Rebuild();
}

int TRadioGroup::ItemIndex() const { return group_.checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  // An index with a button checks it. Any other index, such as -1 or one past the items, leaves no
  // button checked.
  if (QAbstractButton* button = group_.button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_.checkedButton()) {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is dropped
    // just long enough to clear it.
    group_.setExclusive(false);
    checked->setChecked(false);
    group_.setExclusive(true);
  }
}

void TRadioGroup::Rebuild() {
  // The selection is read before the buttons are deleted and is restored by index afterwards. If
  // the new list is too short for it, nothing stays selected.
  const int selected = ItemIndex();
  for (QAbstractButton* button : group_.buttons()) {
    group_.removeButton(button);
    delete button;
  }
  // A widget holds only one layout, so the old grid must go before a new one can be installed on
  // this.
  delete layout();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 2, 6, 2);
  // The row count is the item count divided by the columns, rounded up: 5 items in 2 columns give
  // 3 rows. Item i goes to row i % rows and column i / rows, so items 0 to 2 fill the first column
  // and items 3 and 4 the second. An empty list gives 0 rows, which the guards below handle.
  const int rows = static_cast<int>((items_.size() + columns_ - 1) / columns_);
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    group_.addButton(button, i);
    grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
  }
  SetItemIndex(selected);
}

TGradientPanel::TGradientPanel(QWidget* parent) : QWidget(parent) {}

void TGradientPanel::SetColors(const QColor& top, const QColor& bottom) {
  top_ = top;
  bottom_ = bottom;
  update();
}

void TGradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient runs from y 0 to the panel's height, so it rescales on every resize.
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0, top_);
  shade.setColorAt(1, bottom_);
  painter.fillRect(rect(), shade);
}

QPixmap ToolkitIcon(const QString& name, int size) {
  InitToolkitResources();
  // The name and size build a resource path such as ":/icons/novo_24.png". A name with no such
  // file yields a null pixmap.
  return QPixmap(QStringLiteral(":/icons/%1_%2.png").arg(name).arg(size));
}

TBitButton::TBitButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) CallEventHandler(OnClick);
  });
}

void TBitButton::SetGlyph(const QString& name) {
  if (name.isEmpty()) {
    SetGlyphs({}, {});
  } else {
    // The 24-pixel icon is the normal glyph and the 16-pixel one is the hot glyph.
    SetGlyphs(ToolkitIcon(name, 24), ToolkitIcon(name, 16));
  }
}

void TBitButton::SetGlyphs(const QPixmap& normal, const QPixmap& hot) {
  normal_ = normal;
  hotGlyph_ = hot;
  ShowGlyph();
}

void TBitButton::ShowGlyph() {
  // The hot glyph needs the mouse over the button, the button enabled, and a hot pixmap set.
  // Otherwise the normal glyph shows at 24 pixels, and a null pixmap clears the icon.
  const bool useHot = hot_ && isEnabled() && !hotGlyph_.isNull();
  const QPixmap& glyph = useHot ? hotGlyph_ : normal_;
  setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
  setIconSize(useHot ? QSize(16, 16) : QSize(24, 24));
}

void TBitButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  hot_ = true;
  ShowGlyph();
}

void TBitButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  hot_ = false;
  ShowGlyph();
}

void TBitButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Disabling the button while the mouse is over it falls back to the normal glyph at once.
  if (event->type() == QEvent::EnabledChange) ShowGlyph();
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  setMovable(false);
  tabBar()->setMovable(false);
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (OnChange) CallEventHandler(OnChange);
  });
}

QWidget* TPageControl::AddPage(const QString& caption) {
  // The page is made without a parent; addTab reparents it to the tab widget.
  auto* page = new QWidget;
  addTab(page, caption);
  return page;
}

TImage::TImage(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void TImage::SetStretch(bool stretch) { setScaledContents(stretch); }

void TImage::SetPicture(const QPixmap& picture) { setPixmap(picture); }

void TImage::LoadFromFile(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  // Only these extensions pass, in any case, because the suffix is lowercased first. An unknown
  // one throws before the file is opened.
  static const QStringList known{"bmp", "dib", "jpg", "jpeg", "jpe", "jfif", "ico", "png", "gif"};
  if (!known.contains(ext))
    throw EInvalidGraphic("Unknown picture file extension (." + QStringToAnsi(ext) + ")");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EInvalidGraphic("Cannot open file \"" + QStringToAnsi(path) + "\". " + QStringToAnsi(file.errorString()));
  QImageReader reader(&file);
  // Inside an accepted extension, the decoder goes by the contents, so a PNG saved as .jpg still
  // loads.
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  // Contents that do not decode throw, naming just the file and not its whole path.
  if (image.isNull()) throw EInvalidGraphic("Picture \"" + QStringToAnsi(QFileInfo(path).fileName()) + "\" is not valid");
  setPixmap(QPixmap::fromImage(image));
}
