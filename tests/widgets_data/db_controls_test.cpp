// The data-aware edit box and grid over an in-memory dataset: showing, editing, writing back,
// following the dataset and moving it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "memory_dataset.h"
#include "platform/data/data_source.h"
#include "platform/db_errors.h"
#include "widgets/db_edit.h"
#include "widgets/db_grid.h"
#include "widgets_test_support.h"

namespace {

// Backspace goes through QTest. Every other character is sent as a press only, with the character
// in the event's text.
void Keys(QWidget* w, const QString& keys) {
  for (QChar c : keys) {
    if (c == QChar('\b')) {
      QTest::keyClick(w, Qt::Key_Backspace);
      continue;
    }
    const int key = c.unicode() < 0x80 && c.isLetterOrNumber() ? c.toUpper().unicode() : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

class DBEditTest : public TQtTest {
 protected:
  // Two rows: the first with a CNPJ and a name in Windows-1252 bytes, the second with an empty
  // masked CNPJ. Each of the three boxes is then linked to one field.
  void SetUp() override {
    TestApplication();
    ds_.Name = "tblEmpresa";
    ds_.AddColumn("codempresa", ftInteger);
    ds_.AddColumn("cnpj", ftString, 20);
    ds_.AddColumn("razaosocial", ftString, 50);
    ds_.AddColumn("uf", ftString, 2);
    ds_.AddRowText({"1", "12.345.678/0001-95", "PADARIA S\xc3O JO\xc3O", "CE"});  // Windows-1252 text
    ds_.AddRowText({"2", "  .   .   /    -  ", "MERCADINHO", "SP"});
    ds_.Open();
    // The mask is set on the field after Open. The cnpj box is linked afterwards and takes the
    // mask from the field.
    ds_.FieldByName("cnpj").EditMask = "00.000.000/0000-00;1;_";
    source_.SetDataSet(&ds_);

    // The window owns the layout and the three boxes. The fixture keeps only raw pointers to them.
    auto* layout = new QVBoxLayout(&window_);
    cnpj_ = new TDBEdit;
    razao_ = new TDBEdit;
    uf_ = new TDBEdit;
    for (TDBEdit* e : {cnpj_, razao_, uf_}) layout->addWidget(e);
    cnpj_->SetDataSource(&source_);
    cnpj_->SetDataField("cnpj");
    razao_->SetDataSource(&source_);
    razao_->SetDataField("razaosocial");
    razao_->SetCharCase(TEditCharCase::UpperCase);
    uf_->SetDataSource(&source_);
    uf_->SetDataField("uf");
    uf_->SetCharCase(TEditCharCase::UpperCase);
  }

  TMemoryDataSet ds_;
  TDataSource source_;
  QWidget window_;
  TDBEdit* cnpj_ = nullptr;
  TDBEdit* razao_ = nullptr;
  TDBEdit* uf_ = nullptr;
};

TEST_F(DBEditTest, ShowsTheFieldWithItsMaskSizeAndCodePage) {
  // The box opens showing the first record with its mask applied.
  EXPECT_EQ(cnpj_->EditText(), "12.345.678/0001-95");
  EXPECT_TRUE(cnpj_->IsMasked());
  EXPECT_EQ(razao_->Text(), QString::fromUtf8("PADARIA SÃO JOÃO"));
  // MaxLength follows each field's size: 50 and 2.
  EXPECT_EQ(razao_->MaxLength(), 50);
  EXPECT_EQ(uf_->MaxLength(), 2);
  // The boxes follow the dataset to the second record.
  ds_.Next();
  EXPECT_EQ(cnpj_->EditText(), "__.___.___/____-__");
  EXPECT_EQ(cnpj_->Text(), "  .   .   /    -  ");
  EXPECT_EQ(razao_->Text(), "MERCADINHO");
  // Closing the dataset empties the box and makes it read-only.
  ds_.Close();
  EXPECT_EQ(razao_->Text(), "");
  EXPECT_TRUE(razao_->isReadOnly());
}

TEST_F(DBEditTest, TypingStartsAnEditAndLeavingWritesTheField) {
  ShowActive(window_);
  razao_->setFocus();
  razao_->selectAll();
  // The dataset stays in browse state until a key is typed.
  EXPECT_EQ(ds_.State(), dsBrowse);
  Keys(razao_, QString::fromUtf8("açougue"));
  EXPECT_EQ(ds_.State(), dsEdit);
  EXPECT_EQ(razao_->Text(), QString::fromUtf8("AÇOUGUE"));
  EXPECT_EQ(ds_.FieldByName("razaosocial").AsString(), "PADARIA S\xc3O JO\xc3O");  // not yet
  uf_->setFocus();
  // Leaving the box writes the field, converted to Windows-1252 bytes. QTRY waits for the focus
  // change to be handled.
  QTRY_COMPARE(ds_.FieldByName("razaosocial").AsString(), std::string("A\xc7OUGUE"));
  // The post keeps the value that leaving the box wrote.
  ds_.Post();
  EXPECT_EQ(ds_.FieldByName("razaosocial").AsString(), "A\xc7OUGUE");
}

TEST_F(DBEditTest, PostTakesTheTextOfTheFocusedBox) {
  ShowActive(window_);
  uf_->setFocus();
  uf_->selectAll();
  Keys(uf_, "rj");
  cnpj_->setFocus();  // so the masked box is the one with the focus at the post
  cnpj_->selectAll();
  Keys(cnpj_, "11222333000181");
  ASSERT_TRUE(cnpj_->hasFocus());
  // The post must take the text of the focused box, which no focus change has written. The uf box
  // was written when it lost the focus.
  ds_.Post();
  EXPECT_EQ(ds_.State(), dsBrowse);
  EXPECT_EQ(ds_.FieldByName("uf").AsString(), "RJ");
  EXPECT_EQ(ds_.FieldByName("cnpj").AsString(), "11.222.333/0001-81");
  // After the post, the box shows the stored value with its mask.
  EXPECT_EQ(cnpj_->EditText(), "11.222.333/0001-81");
}

TEST_F(DBEditTest, AnEmptiedMaskedBoxStoresItsPunctuation) {
  ShowActive(window_);
  cnpj_->setFocus();
  cnpj_->selectAll();
  // Backspace over the whole selection empties every digit place. The field then stores the
  // punctuation with spaces.
  Keys(cnpj_, "\b");
  ds_.Post();
  EXPECT_EQ(ds_.FieldByName("cnpj").AsString(), "  .   .   /    -  ");
}

TEST_F(DBEditTest, NoEditWithoutAutoEditOrOnAReadOnlyDataset) {
  ShowActive(window_);
  // Without AutoEdit, a key neither starts an edit nor changes the text.
  source_.AutoEdit = false;
  razao_->setFocus();
  Keys(razao_, "x");
  EXPECT_EQ(ds_.State(), dsBrowse);
  EXPECT_EQ(razao_->Text(), QString::fromUtf8("PADARIA SÃO JOÃO"));
  ds_.Edit();  // the window's Editar
  Keys(razao_, "x");
  EXPECT_EQ(razao_->Text(), QString::fromUtf8("PADARIA SÃO JOÃOX"));
  ds_.Cancel();
  EXPECT_EQ(razao_->Text(), QString::fromUtf8("PADARIA SÃO JOÃO"));  // Cancel shows the field again

  source_.AutoEdit = true;
  // A read-only box does not start an edit either, even with AutoEdit on.
  razao_->SetReadOnly(true);
  Keys(razao_, "y");
  EXPECT_EQ(ds_.State(), dsBrowse);
  razao_->SetReadOnly(false);
  // ReadOnlyData takes effect when the dataset reopens, and it makes the linked box read-only.
  ds_.ReadOnlyData = true;
  ds_.Close();
  ds_.Open();
  EXPECT_TRUE(razao_->isReadOnly());
}

TEST_F(DBEditTest, ARefusedValueIsReportedAndTheBoxKeepsTheFocus) {
  TRecordingMessageBoxes boxes;
  // Validation throws for any value.
  ds_.FieldByName("uf").OnValidate = [](TField& f) { throw EDatabaseError("UF inv\xe1lida"); };
  ShowActive(window_);
  uf_->setFocus();
  uf_->selectAll();
  Keys(uf_, "xx");
  // Leaving the box writes the field, and that write runs OnValidate.
  razao_->setFocus();
  QTRY_COMPARE(boxes.shown.size(), std::size_t{1});
  EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8("UF inválida."));
  // After the report, the box takes the focus back.
  QTRY_VERIFY(uf_->hasFocus());
  EXPECT_EQ(uf_->Text(), "XX");  // what the user typed is still there to correct
  // The dataset stays in edit state, so the value can be corrected and posted.
  EXPECT_EQ(ds_.State(), dsEdit);
}

TEST_F(DBEditTest, DetachedBoxesAndDestroyedSourcesLeaveNothingBehind) {
  // The source is built on the dataset and owned here, so it outlives the edit box in the inner
  // block.
  auto source = std::make_unique<TDataSource>(&ds_);
  {
    TDBEdit edit;
    edit.SetDataSource(source.get());
    edit.SetDataField("uf");
    EXPECT_EQ(edit.Text(), "CE");
  }
  ds_.Next();  // the destroyed box's link is gone from the source
  TDBEdit edit;
  edit.SetDataSource(source.get());
  // An unknown field name leaves the box empty and read-only instead of failing.
  edit.SetDataField("missing");
  EXPECT_EQ(edit.Text(), "");
  EXPECT_TRUE(edit.isReadOnly());
}

class DBGridTest : public TQtTest {
 protected:
  void SetUp() override {
    TestApplication();
    ds_.AddColumn("codempresa", ftInteger);
    ds_.AddColumn("apelido", ftString, 100);
    ds_.AddColumn("cnpj", ftString, 20);
    // A thousand rows, far more than the grid can show at once.
    for (int i = 1; i <= kRows; ++i)
      ds_.AddRowText({std::to_string(i), "LOJA " + std::to_string(i), "00.000.000/0000-" + std::to_string(i % 100)});
    ds_.Open();
    // The literal is split so the hex escape ends at f3. Written as one piece, the d that follows
    // would be read as part of the escape.
    ds_.FieldByName("codempresa").SetDisplayLabel("C\xf3" "digo");
    ds_.FieldByName("apelido").SetDisplayLabel("Apelido");
    source_.SetDataSet(&ds_);
    grid_.resize(400, 200);
    grid_.SetDataSource(&source_);
  }

  static constexpr int kRows = 1000;
  TMemoryDataSet ds_;
  TDataSource source_;
  TDBGrid grid_;
};

TEST_F(DBGridTest, ColumnsComeFromTheFieldsOrTheDesign) {
  // Without designed columns, the grid makes one column per field.
  ASSERT_EQ(grid_.ColumnCount(), 3);
  EXPECT_EQ(grid_.ColumnTitle(0), QString::fromUtf8("Código"));
  EXPECT_EQ(grid_.ColumnTitle(2), "cnpj");  // no label: the field name
  // the width follows the field's display width
  EXPECT_GT(grid_.ColumnWidth(1), grid_.ColumnWidth(2));

  // Designed columns: the third has a title but no width.
  grid_.SetColumns({{"codempresa", QString::fromUtf8("Código"), 62}, {"apelido", "Apelido", 150}, {"cnpj", "CNPJ"}});
  ASSERT_EQ(grid_.ColumnCount(), 3);
  EXPECT_EQ(grid_.ColumnWidth(0), 62);
  EXPECT_EQ(grid_.ColumnWidth(1), 150);
  EXPECT_EQ(grid_.ColumnTitle(2), "CNPJ");
  EXPECT_EQ(grid_.CellText(0, 1), "LOJA 1");
  // the designed columns survive a reopen, as the list is rebuilt at every keystroke
  ds_.Close();
  // While the dataset is closed, the cells are empty but the designed columns stay.
  EXPECT_EQ(grid_.CellText(0, 1), "");
  ds_.Open();
  EXPECT_EQ(grid_.ColumnWidth(1), 150);
  EXPECT_EQ(grid_.CellText(0, 1), "LOJA 1");
}

TEST_F(DBGridTest, ReadsOnlyTheRowsItShows) {
  grid_.show();
  QTest::qWait(10);
  // How many rows fit depends on the 200-pixel height. The bounds only check that the number is
  // reasonable.
  const int visible = grid_.VisibleRowCount();
  EXPECT_GT(visible, 3);
  EXPECT_LT(visible, 20);
  // The dataset buffers only as many records as the grid shows.
  EXPECT_EQ(ds_.BufferCount(), visible);
  // The records fetched stay within a small multiple of the visible rows, far below the thousand
  // in the dataset.
  EXPECT_LT(ds_.GetRecordCalls, 3 * visible + 10);
  // codempresa numbers the rows from 1, so the last visible row shows the number that equals
  // visible.
  EXPECT_EQ(grid_.CellText(visible - 1, 0), QString::number(visible));
  EXPECT_EQ(grid_.CellText(visible, 0), "");  // beyond the rows
}

TEST_F(DBGridTest, FollowsTheDatasetAndMovesIt) {
  grid_.show();
  QTest::qWait(10);
  const int visible = grid_.VisibleRowCount();
  EXPECT_EQ(grid_.CurrentRow(), 0);
  ds_.MoveBy(3);
  EXPECT_EQ(grid_.CurrentRow(), 3);
  ds_.Last();
  // After Last, the current record sits on the bottom visible row.
  EXPECT_EQ(grid_.CurrentRow(), visible - 1);
  EXPECT_EQ(grid_.CellText(grid_.CurrentRow(), 0), QString::number(kRows));
  // The scroll bar tracks the record position from 0, so the last of 1000 records is at 999.
  EXPECT_EQ(grid_.verticalScrollBar()->value(), kRows - 1);
  ds_.First();
  EXPECT_EQ(grid_.verticalScrollBar()->value(), 0);

  // a click on the fifth row makes its record current
  const int y = grid_.TitleHeight() + 4 * grid_.RowHeight() + grid_.RowHeight() / 2;
  QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(60, y));
  // RecNo counts from 1, so the fifth row is record 5.
  EXPECT_EQ(ds_.RecNo(), 5);
  EXPECT_EQ(ds_.FieldByName("apelido").AsString(), "LOJA 5");
  // Down moves one record, and PageDown then moves by the number of visible rows.
  QTest::keyClick(&grid_, Qt::Key_Down);
  EXPECT_EQ(ds_.RecNo(), 6);
  QTest::keyClick(&grid_, Qt::Key_PageDown);
  EXPECT_EQ(ds_.RecNo(), 6 + visible);
  QTest::keyClick(&grid_, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(ds_.RecNo(), kRows);
  QTest::keyClick(&grid_, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(ds_.RecNo(), 1);
  // the scroll bar moves the dataset as well
  grid_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(ds_.RecNo(), 1 + visible);
  grid_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(ds_.RecNo(), kRows);
}

TEST_F(DBGridTest, DoubleClickRunsItsHandlerEvenOnAnEmptyGrid) {
  int clicks = 0;
  grid_.OnDblClick = [&] { ++clicks; };
  grid_.show();
  // The middle of the first data row, just below the titles.
  const int y = grid_.TitleHeight() + grid_.RowHeight() / 2;
  QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(60, y));
  EXPECT_EQ(clicks, 1);
  ds_.Close();
  // Even with the dataset closed, the handler still fires and the current row becomes -1.
  QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(60, y));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(grid_.CurrentRow(), -1);
}

TEST_F(DBGridTest, ColumnsResizeByDraggingTheTitleBorder) {
  grid_.show();
  // The right border of the first column lies past the indicator column, one more pixel, and the
  // column's width.
  const int right = grid_.IndicatorWidth() + 1 + grid_.ColumnWidth(0);
  const int before = grid_.ColumnWidth(0);
  const int y = grid_.TitleHeight() / 2;
  QTest::mousePress(grid_.viewport(), Qt::LeftButton, {}, QPoint(right, y));
  // The move is built by hand with the left button held, so the grid sees a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(right + 30, y), grid_.viewport()->mapToGlobal(QPointF(right + 30, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid_.viewport(), &move);
  QTest::mouseRelease(grid_.viewport(), Qt::LeftButton, {}, QPoint(right + 30, y));
  // The drag of 30 pixels widens the column by exactly 30.
  EXPECT_EQ(grid_.ColumnWidth(0), before + 30);
  EXPECT_EQ(ds_.RecNo(), 1);  // the title row moves no record
}

TEST_F(DBGridTest, ErrorsWhileMovingGoToTheErrorReport) {
  TRecordingMessageBoxes boxes;
  grid_.show();
  ds_.Edit();
  ds_.FieldByName("apelido").SetAsString("");
  ds_.FieldByName("apelido").Required = true;  // the post that the move starts fails
  ds_.FieldByName("apelido").OnValidate = nullptr;
  // FailNextPost is set as well.
  ds_.FailNextPost = true;
  // Down starts a post before it moves. The post's failure is reported in a single box, and the
  // dataset stays in edit state on record 1.
  QTest::keyClick(&grid_, Qt::Key_Down);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(ds_.State(), dsEdit);
  EXPECT_EQ(ds_.RecNo(), 1);
}

}  // namespace
