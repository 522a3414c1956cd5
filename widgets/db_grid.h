// Data grid: the records of a data source, one row each, read from the dataset's buffers as
// they are painted (the dataset holds only the visible rows), with a title row, a row
// indicator, whole-row selection, resizable columns and a current row that follows the
// dataset and moves it.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_source.h"

class TField;
class TDBGrid;

// A grid column: the field it shows, its title and its width in pixels (-1: from the field).
struct TColumn {
  std::string FieldName;
  QString Title;  // empty: the field's display label
  int Width = -1;
};

class TDBGrid : public QAbstractScrollArea {
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);

  // Designed columns; with none the grid shows every visible field of the dataset.
  void SetColumns(std::vector<TColumn> columns);
  int ColumnCount() const { return static_cast<int>(shown_.size()); }
  QString ColumnTitle(int column) const;
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  TField* ColumnField(int column) const;

  void SetTitleFont(const QFont& font);
  // The selected column, moved by Tab and Shift+Tab (the row is selected whole).
  int SelectedColumn() const { return selectedColumn_; }

  // Rows that fit in the grid below the title row.
  int VisibleRowCount() const;
  // The text shown in a visible row (0 = top) and column, "" past the records.
  QString CellText(int row, int column);
  // The visible row of the dataset's current record, -1 when the dataset is closed or empty.
  int CurrentRow() const;
  // The visible row at a point of the viewport, -1 for the title row or below the records.
  int RowAt(int y) const;
  int RowHeight() const { return rowHeight_; }
  int TitleHeight() const { return titleHeight_; }
  int IndicatorWidth() const { return kIndicatorWidth; }

  std::function<void()> OnDblClick;

  static constexpr int kIndicatorWidth = 11;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  class TGridDataLink;
  friend class TGridDataLink;

  struct TShownColumn {
    TColumn column;
    TField* field = nullptr;
    int width = 64;
  };

  void LinkActive();
  void LinkChanged();
  void RebuildColumns();
  void UpdateMetrics();
  void UpdateScrollBars();
  void ScrollAction(int action);
  // Runs a move of the dataset; what it throws reaches the error report.
  void Move(const std::function<void()>& move);
  int ColumnLeft(int column) const;
  // The column whose right edge lies under x in the title row, or -1.
  int BorderAt(int x) const;
  int DefaultWidth(const TShownColumn& shown) const;
  QString ColumnTitleOf(const TShownColumn& shown) const;

  std::unique_ptr<TGridDataLink> link_;
  std::vector<TColumn> designed_;
  std::vector<TShownColumn> shown_;
  QFont titleFont_;
  int rowHeight_ = 17;
  int titleHeight_ = 19;
  int selectedColumn_ = 0;
  int resizing_ = -1;  // column being resized by the mouse
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  bool updatingScrollBar_ = false;
};
