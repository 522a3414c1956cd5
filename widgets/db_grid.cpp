/*
 * A data-aware grid drawn by hand on a scroll area's viewport. A private data link turns dataset
 * notifications into calls on the grid: activation and layout changes rebuild the columns, while
 * scrolls and data changes resync the scroll bar and repaint. The grid keeps the dataset's buffer
 * count equal to the rows it can show. Painting reads each visible row by pointing the link's
 * active record at it, and a guard puts the record back. Key, wheel, scroll-bar and mouse moves
 * all pass through Move, which does nothing while the link is inactive.
 */
#include "widgets/db_grid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <map>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "widgets/ansi_edge.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

class TDBGrid::TGridDataLink final : public TDataLink {
 public:
  explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}
  // Keyed by field name so a dragged width survives RebuildColumns, which recreates shown_ on
  // every activation or layout change. Two columns on the same field share one entry.
  std::map<std::string, int> resizedWidths;  // widths the user dragged, by field name

 protected:
  // Activation and layout changes can alter the set of fields, so both rebuild the columns,
  // metrics and bars.
  void ActiveChanged() override { grid_->LinkActive(); }
  void LayoutChanged() override { grid_->LinkActive(); }
  void DataSetChanged() override { grid_->LinkChanged(); }
  void DataSetScrolled(int) override { grid_->LinkChanged(); }
  // Edits to the current record and state changes alter only what is drawn, not the record range,
  // so a repaint is enough.
  void RecordChanged(TField*) override { grid_->viewport()->update(); }
  void EditingChanged() override { grid_->viewport()->update(); }

 private:
  TDBGrid* grid_;
};

namespace {

// Fields of these types are drawn right-aligned.
bool IsNumeric(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// Puts the link's active record back however painting a row ends.
class TActiveRecordGuard {
 public:
  // Saves the active record at construction and restores it in the destructor, so CellText's early
  // return and the paint loop leave the link where it was.
  explicit TActiveRecordGuard(TDataLink& link) : link_(link), saved_(link.ActiveRecord()) {}
  ~TActiveRecordGuard() { link_.SetActiveRecord(saved_); }
  TActiveRecordGuard(const TActiveRecordGuard&) = delete;
  TActiveRecordGuard& operator=(const TActiveRecordGuard&) = delete;

 private:
  TDataLink& link_;
  int saved_;
};

// Pixels on either side of a column's right edge where the title row offers a resize.
constexpr int kResizeMargin = 3;

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QAbstractScrollArea(parent), link_(std::make_unique<TGridDataLink>(this)) {
  titleFont_ = WindowFont();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);  // the paint covers the whole viewport itself
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Scroll-bar actions become dataset moves. The bar's value is set only by UpdateScrollBars, from
  // where the dataset really is.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(action); });
  // The horizontal bar is a pure pixel offset used by ColumnLeft, so moving it only needs a
  // repaint.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
  UpdateMetrics();
}

// The link leaves its source before the grid's members go.
TDBGrid::~TDBGrid() { link_->SetDataSource(nullptr); }

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  LinkActive();
}

void TDBGrid::SetColumns(std::vector<TColumn> columns) {
  designed_ = std::move(columns);
  LinkActive();
}

QString TDBGrid::ColumnTitle(int column) const { return ColumnTitleOf(shown_.at(static_cast<std::size_t>(column))); }

int TDBGrid::ColumnWidth(int column) const { return shown_.at(static_cast<std::size_t>(column)).width; }

TField* TDBGrid::ColumnField(int column) const { return shown_.at(static_cast<std::size_t>(column)).field; }

void TDBGrid::SetColumnWidth(int column, int width) {
  TShownColumn& shown = shown_.at(static_cast<std::size_t>(column));
  // The floor of 4 keeps the text rectangle, width minus 4, from going negative.
  shown.width = std::max(width, 4);
  link_->resizedWidths[shown.column.FieldName] = shown.width;
  UpdateScrollBars();
  viewport()->update();
}

void TDBGrid::SetTitleFont(const QFont& font) {
  titleFont_ = font;
  UpdateMetrics();
  LinkActive();
}

int TDBGrid::DefaultWidth(const TShownColumn& shown) const {
  if (!shown.field) return 64;
  const QFontMetrics data(font());
  const QFontMetrics title(titleFont_);
  // The width comes from the field's display width in '0' digits plus 4: 10 digits of 7 pixels
  // give 74. A wider title wins instead.
  const int byField = shown.field->DisplayWidth() * data.horizontalAdvance(QLatin1Char('0')) + 4;
  const int byTitle = title.horizontalAdvance(ColumnTitleOf(shown)) + 4;
  return std::max(byField, byTitle);
}

QString TDBGrid::ColumnTitleOf(const TShownColumn& shown) const {
  // A designed title wins, then the field's display label, then the bare field name when the field
  // is missing.
  if (!shown.column.Title.isEmpty()) return shown.column.Title;
  return shown.field ? AnsiToQString(shown.field->DisplayLabel()) : AnsiToQString(shown.column.FieldName);
}

void TDBGrid::RebuildColumns() {
  shown_.clear();
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  // With no designed columns, each visible field of an active dataset becomes a column. Otherwise
  // the designed columns are shown as given, and a field that is absent or not found stays null,
  // which leaves the column's cells empty.
  if (ds && designed_.empty()) {
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField& field = ds->Fields()[i];
      if (field.Visible) shown_.push_back({TColumn{field.FieldName, {}, -1}, &field, 0});
    }
  } else {
    for (const TColumn& column : designed_) shown_.push_back({column, ds ? ds->FindField(column.FieldName) : nullptr, 0});
  }
  for (TShownColumn& shown : shown_) {
    const auto resized = link_->resizedWidths.find(shown.column.FieldName);
    // Width precedence is the user's dragged width, then a designed width above 0, then
    // DefaultWidth.
    shown.width = resized != link_->resizedWidths.end() ? resized->second
                  : shown.column.Width > 0           ? shown.column.Width
                                                     : DefaultWidth(shown);
  }
  // Keeps the selected column within the new set. With no columns it becomes 0.
  selectedColumn_ = std::clamp(selectedColumn_, 0, std::max(0, ColumnCount() - 1));
}

void TDBGrid::LinkActive() {
  RebuildColumns();
  UpdateMetrics();
  UpdateScrollBars();
  viewport()->update();
}

void TDBGrid::LinkChanged() {
  UpdateScrollBars();
  viewport()->update();
}

void TDBGrid::UpdateMetrics() {
  // One row is the data font's height plus 3 pixels. The title row is its own font's height plus
  // 4.
  rowHeight_ = QFontMetrics(font()).height() + 3;
  titleHeight_ = QFontMetrics(titleFont_).height() + 4;
  // The dataset keeps as many records in its buffers as the grid shows.
  if (link_->BufferCount() != VisibleRowCount()) {
    // A failure to resize the buffers is passed to CallEventHandler instead of escaping a resize
    // or constructor call.
    CallEventHandler([this] { link_->SetBufferCount(VisibleRowCount()); });
  }
}

// Rows that fit whole below the title, at least one: a 200-pixel viewport with an 18-pixel title
// and 16-pixel rows shows 11.
int TDBGrid::VisibleRowCount() const { return std::max(1, (viewport()->height() - titleHeight_) / rowHeight_); }

void TDBGrid::UpdateScrollBars() {
  // While this is set, ScrollAction ignores whatever actions the bar emits as its range and value
  // change.
  updatingScrollBar_ = true;
  QScrollBar* bar = verticalScrollBar();
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds || ds->IsEmpty()) {
    bar->setRange(0, 0);
  } else {
    // Under a filter the count walks every row, too slow to ask at every move.
    const int count = ds->Filtered() ? -1 : ds->RecordCount();
    // RecNo is asked only when the count is known. A count of 0 or -1 leaves recNo at -1, which
    // selects the three-position bar.
    const int recNo = count > 0 ? ds->RecNo() : -1;
    if (count > 0 && recNo > 0) {
      bar->setRange(0, count - 1);
      bar->setPageStep(VisibleRowCount());
      // The bar's value is the zero-based record number: record 7 of 50 sets value 6 in the range
      // 0 to 49.
      bar->setValue(recNo - 1);
    } else {
      // Position unknown: top, somewhere in between, or bottom.
      bar->setRange(0, 2);
      bar->setPageStep(1);
      // In three-position mode, value 0 stands for Bof, 2 for Eof and 1 for anywhere else.
      bar->setValue(ds->Bof() ? 0 : ds->Eof() ? 2 : 1);
    }
  }
  // The content width is the indicator plus each column with its 1-pixel line. Only what overflows
  // the viewport becomes scroll range.
  int total = kIndicatorWidth;
  for (const TShownColumn& shown : shown_) total += shown.width + 1;
  horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  updatingScrollBar_ = false;
}

void TDBGrid::Move(const std::function<void()>& move) {
  // Does nothing while the link is inactive. Otherwise the move runs through CallEventHandler.
  if (!link_->Active()) return;
  CallEventHandler(move);
}

void TDBGrid::ScrollAction(int action) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds || updatingScrollBar_) return;
  QScrollBar* bar = verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: Move([ds] { ds->Next(); }); break;
    case QAbstractSlider::SliderSingleStepSub: Move([ds] { ds->Prior(); }); break;
    case QAbstractSlider::SliderPageStepAdd: Move([this, ds] { ds->MoveBy(VisibleRowCount()); }); break;
    case QAbstractSlider::SliderPageStepSub: Move([this, ds] { ds->MoveBy(-VisibleRowCount()); }); break;
    case QAbstractSlider::SliderToMinimum: Move([ds] { ds->First(); }); break;
    case QAbstractSlider::SliderToMaximum: Move([ds] { ds->Last(); }); break;
    case QAbstractSlider::SliderMove: {
      const int target = bar->sliderPosition();
      Move([ds, target, bar] {
        // In three-position mode, dropping the thumb at 0 or 2 jumps to First or Last, and
        // position 1 moves nothing.
        if (bar->maximum() == 2 && ds->RecNo() <= 0) {
          if (target == 0) ds->First();
          else if (target == 2) ds->Last();
        } else {
          // Moves by the distance to the target: with the thumb at 19 and the dataset on record 7,
          // MoveBy(13) lands on record 20.
          ds->MoveBy(target + 1 - ds->RecNo());
        }
      });
      break;
    }
    default: break;
  }
  // The bar shows where the dataset is, not where the mouse left it.
  UpdateScrollBars();
  // After the dataset has moved, the thumb snaps to the value UpdateScrollBars set, dropping any
  // drag offset.
  bar->setSliderPosition(bar->value());
}

int TDBGrid::CurrentRow() const {
  if (!link_->Active() || link_->DataSet()->IsEmpty()) return -1;
  // The active record is the buffer row of the dataset's current record, counted from the top of
  // the grid.
  return link_->ActiveRecord();
}

int TDBGrid::RowAt(int y) const {
  if (y < titleHeight_) return -1;
  // Example: y = 50 with an 18-pixel title and 16-pixel rows gives row 2. Rows past the buffered
  // records answer -1.
  const int row = (y - titleHeight_) / rowHeight_;
  return row < link_->RecordCount() ? row : -1;
}

QString TDBGrid::CellText(int row, int column) {
  if (row < 0 || row >= link_->RecordCount() || column < 0 || column >= ColumnCount()) return {};
  TField* field = shown_[static_cast<std::size_t>(column)].field;
  if (!field) return {};
  TActiveRecordGuard guard(*link_);
  link_->SetActiveRecord(row);
  try {
    return AnsiToQString(field->DisplayText());
  } catch (...) {
    return {};  // a value that cannot be shown leaves its cell empty rather than stop the paint
  }
}

int TDBGrid::ColumnLeft(int column) const {
  // The left edge of a column skips the indicator and its line, then is shifted left by the
  // horizontal scroll. Each earlier column adds its width plus 1.
  int x = kIndicatorWidth + 1 - horizontalScrollBar()->value();
  for (int i = 0; i < column; ++i) x += shown_[static_cast<std::size_t>(i)].width + 1;
  return x;
}

int TDBGrid::BorderAt(int x) const {
  for (int i = 0; i < ColumnCount(); ++i) {
    const int right = ColumnLeft(i) + shown_[static_cast<std::size_t>(i)].width;
    // The first column whose right edge lies within kResizeMargin pixels of x wins.
    if (std::abs(x - right) <= kResizeMargin) return i;
  }
  return -1;
}

void TDBGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  const int width = viewport()->width();
  const QColor lines = pal.color(QPalette::Mid);
  p.fillRect(viewport()->rect(), pal.color(QPalette::Base));

  // Title row and the indicator column's title cell.
  p.setFont(titleFont_);
  p.fillRect(QRect(0, 0, width, titleHeight_), pal.color(QPalette::Button));
  p.setPen(lines);
  p.drawLine(0, titleHeight_ - 1, width, titleHeight_ - 1);
  for (int c = 0; c < ColumnCount(); ++c) {
    const int left = ColumnLeft(c);
    const int w = shown_[static_cast<std::size_t>(c)].width;
    // Columns lying wholly outside the viewport are not drawn.
    if (left > width || left + w < 0) continue;
    p.setPen(pal.color(QPalette::ButtonText));
    // Titles get 2 pixels of padding on each side and are elided to fit.
    const QRect cell(left + 2, 0, w - 4, titleHeight_);
    p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(titleFont_).elidedText(ColumnTitle(c), Qt::ElideRight, cell.width()));
    p.setPen(lines);
    p.drawLine(left + w, 0, left + w, titleHeight_ - 1);
  }

  // Records, read from the dataset's buffers. Column by column, so each column sets its clip
  // once and every cell is drawn at its baseline (text is clipped at the column's edge, as a
  // grid does, not elided: laying text out for eliding costs more than the rest of the paint).
  p.setFont(font());
  const QFontMetrics fm(font());
  const int rows = link_->RecordCount();
  const int current = CurrentRow();
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QColor textColor = pal.color(QPalette::Text);
  const QColor selectedText = pal.color(group, QPalette::HighlightedText);
  // The current row's highlight starts past the indicator column. Its colour follows focus through
  // the colour group.
  if (current >= 0 && current < rows)
    p.fillRect(QRect(kIndicatorWidth + 1, titleHeight_ + current * rowHeight_, width, rowHeight_),
               pal.color(group, QPalette::Highlight));
  // Centres the text in the row above its bottom line: for a row of 16, a font height of 13 and an
  // ascent of 10, (15 - 13) / 2 + 10 puts the baseline 11 pixels down.
  const int baseline = (rowHeight_ - 1 - fm.height()) / 2 + fm.ascent();
  {
    TActiveRecordGuard guard(*link_);
    for (int c = 0; c < ColumnCount(); ++c) {
      const int left = ColumnLeft(c);
      const int w = shown_[static_cast<std::size_t>(c)].width;
      if (left > width || left + w < 0) continue;
      TField* field = shown_[static_cast<std::size_t>(c)].field;
      if (!field) continue;
      const bool right = IsNumeric(field->DataType());
      p.setClipRect(QRect(left + 2, titleHeight_, w - 4, rows * rowHeight_));
      for (int r = 0; r < rows; ++r) {
        // Each buffered row is reached by moving the link's active record. The guard above
        // restores it once every column is drawn.
        link_->SetActiveRecord(r);
        QString text;
        try {
          text = AnsiToQString(field->DisplayText());
        } catch (...) {
          continue;  // a value that cannot be shown leaves its cell empty
        }
        if (text.isEmpty()) continue;
        p.setPen(r == current ? selectedText : textColor);
        // Numeric text is placed so it ends 2 pixels before the column's right edge.
        const int x = right ? left + w - 2 - fm.horizontalAdvance(text) : left + 2;
        p.drawText(QPoint(x, titleHeight_ + r * rowHeight_ + baseline), text);
      }
    }
    p.setClipping(false);
  }
  // Column and row lines.
  p.setPen(lines);
  for (int c = 0; c < ColumnCount(); ++c) {
    const int x = ColumnLeft(c) + shown_[static_cast<std::size_t>(c)].width;
    // Column lines run only as far down as the rows actually drawn.
    if (x >= 0 && x <= width) p.drawLine(x, titleHeight_, x, titleHeight_ + rows * rowHeight_ - 1);
  }
  for (int r = 0; r < rows; ++r) {
    const int y = titleHeight_ + r * rowHeight_ + rowHeight_ - 1;
    p.drawLine(0, y, width, y);
  }

  // Row indicator: a triangle on the current record, "I" while it is edited, "*" on a new one.
  p.fillRect(QRect(0, titleHeight_, kIndicatorWidth, viewport()->height()), pal.color(QPalette::Button));
  p.setPen(lines);
  p.drawLine(kIndicatorWidth, 0, kIndicatorWidth, viewport()->height());
  if (current >= 0 && ds) {
    const int top = titleHeight_ + current * rowHeight_;
    const QPointF mid(kIndicatorWidth / 2.0, top + rowHeight_ / 2.0);
    p.setPen(pal.color(QPalette::ButtonText));
    p.setBrush(pal.color(QPalette::ButtonText));
    // While the record is edited an "I" shows, while it is inserted a "*", and otherwise a
    // triangle.
    if (ds->State() == dsEdit) {
      p.drawText(QRect(0, top, kIndicatorWidth, rowHeight_), Qt::AlignCenter, QStringLiteral("I"));
    } else if (ds->State() == dsInsert) {
      p.drawText(QRect(0, top, kIndicatorWidth, rowHeight_), Qt::AlignCenter, QStringLiteral("*"));
    } else {
      QPainterPath arrow;
      // A triangle pointing right, 5 pixels wide and 8 tall, centred on the current row.
      arrow.moveTo(mid.x() - 2, mid.y() - 4);
      arrow.lineTo(mid.x() + 3, mid.y());
      arrow.lineTo(mid.x() - 2, mid.y() + 4);
      arrow.closeSubpath();
      p.setRenderHint(QPainter::Antialiasing);
      p.drawPath(arrow);
    }
  }
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new height changes VisibleRowCount, so the buffer count and the bar's page step follow it.
  UpdateMetrics();
  UpdateScrollBars();
}

void TDBGrid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // A new data font changes the row height and the default column widths.
  if (event->type() == QEvent::FontChange) LinkActive();
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up: if (ds) Move([ds] { ds->Prior(); }); break;
    case Qt::Key_Down: if (ds) Move([ds] { ds->Next(); }); break;
    case Qt::Key_PageUp: if (ds) Move([this, ds] { ds->MoveBy(-VisibleRowCount()); }); break;
    case Qt::Key_PageDown: if (ds) Move([this, ds] { ds->MoveBy(VisibleRowCount()); }); break;
    case Qt::Key_Home:
      // Home and End without Ctrl select the first or last column instead of moving records.
      if (ctrl && ds) Move([ds] { ds->First(); });
      else selectedColumn_ = 0;
      break;
    case Qt::Key_End:
      if (ctrl && ds) Move([ds] { ds->Last(); });
      else selectedColumn_ = std::max(0, ColumnCount() - 1);
      break;
    case Qt::Key_Left: selectedColumn_ = std::max(0, selectedColumn_ - 1); break;
    case Qt::Key_Right: selectedColumn_ = std::min(std::max(0, ColumnCount() - 1), selectedColumn_ + 1); break;
    default:
      // The grid edits nothing: other keys go to the window.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  if (ColumnCount() > 0) {
    // Keep the selected column in view.
    QScrollBar* h = horizontalScrollBar();
    // Turns the column's edges into content coordinates, independent of the scroll. The bar then
    // scrolls just enough to show the whole column inside the room beside the indicator.
    const int left = ColumnLeft(selectedColumn_) + h->value() - kIndicatorWidth - 1;
    const int right = left + shown_[static_cast<std::size_t>(selectedColumn_)].width;
    const int room = viewport()->width() - kIndicatorWidth - 1;
    if (left < h->value()) h->setValue(left);
    else if (right > h->value() + room) h->setValue(right - room);
  }
  event->accept();
  viewport()->update();
}

bool TDBGrid::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab move between columns before they leave the grid.
  if (next && selectedColumn_ < ColumnCount() - 1) {
    ++selectedColumn_;
    viewport()->update();
    return true;
  }
  if (!next && selectedColumn_ > 0) {
    --selectedColumn_;
    viewport()->update();
    return true;
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  // Focus is taken on any button press, before non-left buttons are dropped.
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  if (pos.y() < titleHeight_) {
    const int border = BorderAt(pos.x());
    if (border >= 0) {
      // A press on a title border starts a resize, recording the start x and width that
      // mouseMoveEvent measures from.
      resizing_ = border;
      resizeStartX_ = pos.x();
      resizeStartWidth_ = shown_[static_cast<std::size_t>(border)].width;
    }
    return;
  }
  for (int c = 0; c < ColumnCount(); ++c) {
    const int left = ColumnLeft(c);
    // The column under the pointer becomes selected. A press past the last column keeps the old
    // selection.
    if (pos.x() >= left && pos.x() < left + shown_[static_cast<std::size_t>(c)].width) selectedColumn_ = c;
  }
  const int row = RowAt(pos.y());
  if (row >= 0) {
    TDataSet* ds = link_->DataSet();
    // Moves by the clicked row's distance from the current one: clicking buffer row 5 while the
    // active record is 2 calls MoveBy(3).
    Move([this, ds, row] { ds->MoveBy(row - link_->ActiveRecord()); });
  }
  viewport()->update();
}

void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (resizing_ >= 0) {
    // The new width is the starting width plus how far the mouse has travelled since the press.
    SetColumnWidth(resizing_, resizeStartWidth_ + pos.x() - resizeStartX_);
    return;
  }
  const bool onBorder = pos.y() < titleHeight_ && BorderAt(pos.x()) >= 0;
  viewport()->setCursor(onBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
}

// Any button release ends a resize.
void TDBGrid::mouseReleaseEvent(QMouseEvent*) { resizing_ = -1; }

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A double-click on a title border does not run OnDblClick.
  if (pos.y() < titleHeight_ && BorderAt(pos.x()) >= 0) return;
  if (OnDblClick) CallEventHandler(OnDblClick);
}

void TDBGrid::wheelEvent(QWheelEvent* event) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  // One notch is 120 units. A notch up, +120, gives MoveBy(-1), and deltas under a full notch give
  // 0 and move nothing.
  const int notches = event->angleDelta().y() / 120;
  if (ds && notches != 0) Move([ds, notches] { ds->MoveBy(-notches); });
  event->accept();
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // A new record left untouched is dropped when the grid is left.
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds && ds->State() == dsInsert && !ds->Modified()) Move([ds] { ds->Cancel(); });
  viewport()->update();
}
