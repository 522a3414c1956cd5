// The data-aware edit box and grid on a table of the private server: typed text reaches the
// server through the post, and the grid moves the table it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_table.h"
#include "platform/data/data_source.h"
#include "database_connection.h"
#include "test_server.h"
#include "widgets/db_edit.h"
#include "widgets/db_grid.h"
#include "widgets_test_support.h"

namespace {

// Sends key presses only, with no releases. ASCII letters and digits carry their upper-case code,
// and every other character goes as Key_unknown with the character in the event's text.
void Keys(QWidget* w, const QString& keys) {
  for (QChar c : keys) {
    const int key = c.unicode() < 0x80 && c.isLetterOrNumber() ? c.toUpper().unicode() : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

class DBControlsServerTest : public TQtTest {
 protected:
  void SetUp() override {
    srv_ = testsupport::FindTestServer();
    // Without a test server the test is skipped. Returning here leaves db_ null, which TearDown
    // checks.
    if (!srv_) return testsupport::SkipWithoutTestServer();
    db_ = Connect();
    // The table is dropped first so that one left behind by an earlier run does not change the
    // rows.
    db_->ExecuteSQL("DROP TABLE IF EXISTS w_empresa");
    db_->ExecuteSQL(
        "CREATE TABLE w_empresa (codempresa INT AUTO_INCREMENT PRIMARY KEY, cnpj VARCHAR(20) NULL,"
        " razaosocial VARCHAR(50) NULL, apelido VARCHAR(100) NULL) DEFAULT CHARSET=latin1");
    std::string insert = "INSERT INTO w_empresa (cnpj, razaosocial, apelido) VALUES ";
    // Sixty rows, each with an empty CNPJ written in the mask's stored form with spaces, so the
    // grid has rows to scroll through.
    for (int i = 1; i <= 60; ++i) {
      if (i > 1) insert += ",";
      insert += "('  .   .   /    -  ', 'EMPRESA " + std::to_string(i) + "', 'LOJA " + std::to_string(i) + "')";
    }
    db_->ExecuteSQL(insert);
    table_.Name = "tblEmpresa";
    table_.SetDatabase(db_.get());
    table_.SetTableName("w_empresa");
    table_.Open();
    // The mask is set on the field after Open, and the edit boxes linked later take it from the
    // field.
    table_.FieldByName("cnpj").EditMask = "00.000.000/0000-00;1;_";
    source_.SetDataSet(&table_);
  }

  void TearDown() override {
    table_.Close();
    if (db_) db_->ExecuteSQL("DROP TABLE IF EXISTS w_empresa");
  }

  std::unique_ptr<TmySQLDatabase> Connect() const { return testsupport::ConnectDatabase(*srv_); }

  // A column of one row as another connection sees it.
  std::string Stored(const std::string& column, int code) {
    auto other = Connect();
    TmySQLTable t;
    t.SetDatabase(other.get());
    t.SetTableName("w_empresa");
    t.Open();
    std::string value = "(missing)";
    for (; !t.Eof(); t.Next())
      if (t.FieldByName("codempresa").AsInteger() == code) value = t.FieldByName(column).AsString();
    t.Close();
    return value;
  }

  // Null when no test server was found.
  const testsupport::TestServer* srv_ = nullptr;
  std::unique_ptr<TmySQLDatabase> db_;
  TmySQLTable table_;
  TDataSource source_;
};

TEST_F(DBControlsServerTest, TypedTextReachesTheServerWhenTheTablePosts) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* cnpj = new TDBEdit;
  auto* razao = new TDBEdit;
  layout->addWidget(cnpj);
  layout->addWidget(razao);
  cnpj->SetDataSource(&source_);
  cnpj->SetDataField("cnpj");
  razao->SetDataSource(&source_);
  razao->SetDataField("razaosocial");
  razao->SetCharCase(TEditCharCase::UpperCase);
  ShowActive(window);
  // The empty CNPJ, stored with spaces, shows as blanks.
  EXPECT_EQ(cnpj->EditText(), "__.___.___/____-__");
  EXPECT_EQ(razao->Text(), "EMPRESA 1");
  // MaxLength follows the column's VARCHAR(50).
  EXPECT_EQ(razao->MaxLength(), 50);

  cnpj->setFocus();
  // The cursor starts at 0 so the digits fill the mask from its first place.
  cnpj->setCursorPosition(0);
  Keys(cnpj, "11222333000181");
  razao->setFocus();
  razao->selectAll();
  Keys(razao, QString::fromUtf8("açougue são joão"));
  // Typing has put the table into edit state.
  ASSERT_EQ(table_.State(), dsEdit);
  table_.Post();  // the window's Salvar, with the focus still in the name box
  // The CNPJ box wrote its text when it lost the focus. The name box still has the focus, so its
  // text must be written by the post itself.
  EXPECT_EQ(Stored("cnpj", 1), "11.222.333/0001-81");
  // These bytes are the Windows-1252 form of the text the box shows, as the next check compares.
  EXPECT_EQ(Stored("razaosocial", 1), "A\xc7OUGUE S\xc3O JO\xc3O");  // Windows-1252 on this side
  EXPECT_EQ(razao->Text(), QString::fromUtf8("AÇOUGUE SÃO JOÃO"));
}

TEST_F(DBControlsServerTest, GridFollowsTheTableAndAClickMovesIt) {
  TDBGrid grid;
  grid.resize(500, 220);
  grid.SetColumns({{"codempresa", QString::fromUtf8("Código"), 62}, {"apelido", "Apelido", 150}, {"cnpj", "CNPJ"}});
  grid.SetDataSource(&source_);
  grid.show();
  QTest::qWait(10);
  EXPECT_EQ(grid.CellText(0, 1), "LOJA 1");
  EXPECT_EQ(grid.CellText(0, 2), "  .   .   /    -  ");
  // Moving the table by two moves the grid's current row to the third line.
  table_.MoveBy(2);
  EXPECT_EQ(grid.CurrentRow(), 2);
  // The middle of the fifth data row: the title row's height, plus four row heights, plus half a
  // row.
  const int y = grid.TitleHeight() + 4 * grid.RowHeight() + grid.RowHeight() / 2;
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(80, y));
  // The click made record five current.
  EXPECT_EQ(table_.FieldByName("apelido").AsString(), "LOJA 5");
  table_.Last();
  EXPECT_EQ(grid.CellText(grid.CurrentRow(), 1), "LOJA 60");
  // The scroll bar counts from 0, so the last of sixty records is at 59.
  EXPECT_EQ(grid.verticalScrollBar()->value(), 59);
}

}  // namespace
