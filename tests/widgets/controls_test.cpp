/*
 * Checks the toolkit's basic controls on the offscreen application: Alt-letter accelerators on bit
 * buttons, the icon swap on hover, how a radio group lays out and reports clicks, tabs that cannot
 * be moved, the vertical gradient panel, and the picture box's stretching and load errors. Each
 * test builds its widgets directly, drives them with QTest or hand-made events, and reads back
 * geometry, state or grabbed pixels. The fixture's SetUp creates the shared application before any
 * widget is made.
 */
#include "widgets/controls.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/edit.h"
#include "widgets_test_support.h"

namespace {

class ControlsTest : public testing::Test {
 protected:
  // TestApplication is called for its side effect. On first use it creates the one application
  // object that every widget below needs.
  void SetUp() override { TestApplication(); }
};

TEST_F(ControlsTest, AltWithTheMarkedLetterPressesTheButtonFromAnyControl) {
  QWidget window;
  window.resize(400, 100);
  // The ampersand marks the accelerator letter: N for this button and R for the next one.
  auto* novo = new TBitButton("&Novo", &window);
  auto* sair = new TBitButton("Sai&r [ESC]", &window);
  auto* edit = new TEdit(&window);
  novo->setGeometry(7, 3, 94, 35);
  sair->setGeometry(107, 3, 94, 35);
  edit->setGeometry(7, 50, 100, 21);
  int novoClicks = 0, sairClicks = 0;
  novo->OnClick = [&] { ++novoClicks; };
  sair->OnClick = [&] { ++sairClicks; };
  // Alt shortcuts reach the buttons only in an active window, and ShowActive waits until the
  // window is active.
  ShowActive(window);
  edit->setFocus();

  // The key goes to the edit box, not to the button, so the shortcut must be found from whichever
  // control has the focus.
  QTest::keyClick(edit, Qt::Key_N, Qt::AltModifier);
  // QTRY_COMPARE keeps processing events until the count matches or it times out, so a click
  // delivered after the key event still counts.
  QTRY_COMPARE(novoClicks, 1);
  QTest::keyClick(edit, Qt::Key_R, Qt::AltModifier);
  QTRY_COMPARE(sairClicks, 1);
  // without Alt the letter is just typed
  QTest::keyClick(edit, Qt::Key_N);
  // The fixed wait gives a wrongly fired click time to arrive before the count is checked.
  QTest::qWait(150);
  EXPECT_EQ(novoClicks, 1);
  EXPECT_EQ(edit->Text(), "n");
  // a disabled button ignores its letter
  novo->setEnabled(false);
  QTest::keyClick(edit, Qt::Key_N, Qt::AltModifier);
  QTest::qWait(150);
  EXPECT_EQ(novoClicks, 1);
}

TEST_F(ControlsTest, ButtonShowsItsSmallIconWhileHovered) {
  TBitButton button("&Salvar");
  button.SetGlyph("salvar");
  // Both sizes of the glyph must exist, or the size checks below would prove nothing.
  ASSERT_FALSE(ToolkitIcon("salvar", 24).isNull());
  ASSERT_FALSE(ToolkitIcon("salvar", 16).isNull());
  EXPECT_EQ(ToolkitIcon("salvar", 24).size(), QSize(24, 24));
  // At rest the button shows the 24-pixel icon.
  EXPECT_EQ(button.iconSize(), QSize(24, 24));
  // Giving the enter event the same local, scene and global point is enough to make the button hot
  // without a real pointer.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.Hot());
  EXPECT_EQ(button.iconSize(), QSize(16, 16));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_EQ(button.iconSize(), QSize(24, 24));
  // Every glyph name must come in both sizes. The name is streamed into the failure message so the
  // missing one is named.
  for (const char* name : {"novo", "editar", "salvar", "cancelar", "excluir", "sair", "imagem"}) {
    EXPECT_FALSE(ToolkitIcon(name, 24).isNull()) << name;
    EXPECT_FALSE(ToolkitIcon(name, 16).isNull()) << name;
  }
  // A flat button still takes its glyph.
  TBitButton flat("Procurar Imagem");
  flat.setFlat(true);
  flat.SetGlyph("imagem");
  EXPECT_TRUE(flat.isFlat());
  EXPECT_FALSE(flat.icon().isNull());
}

TEST_F(ControlsTest, RadioGroupFillsColumnsAndReportsUserClicksOnly) {
  TRadioGroup group;
  group.setTitle("Filtrar por:");
  // Three columns for three items give one row with one item per column.
  group.SetColumns(3);
  group.SetItems({QString::fromUtf8("Razão Social"), "CNPJ", "Apelido"});
  int clicks = 0;
  group.OnClick = [&] { ++clicks; };
  // Setting the index from code must not fire OnClick. Only the button click further down counts.
  group.SetItemIndex(2);
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(clicks, 0);
  // The positions are compared only after show, once the buttons have geometry.
  group.resize(281, 39);
  group.show();
  // three columns of three items: one row, side by side
  EXPECT_LT(group.Button(0)->x(), group.Button(1)->x());
  EXPECT_LT(group.Button(1)->x(), group.Button(2)->x());
  EXPECT_EQ(group.Button(0)->y(), group.Button(2)->y());
  group.Button(0)->click();
  EXPECT_EQ(group.ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  // -1 clears the choice.
  group.SetItemIndex(-1);
  EXPECT_EQ(group.ItemIndex(), -1);

  TRadioGroup twoColumns;
  twoColumns.SetColumns(2);
  twoColumns.SetItems({"a", "b", "c"});
  twoColumns.resize(200, 80);
  twoColumns.show();
  // With two columns and three items, a and b run down the first column before c starts the
  // second.
  EXPECT_EQ(twoColumns.Button(0)->x(), twoColumns.Button(1)->x());  // a and b down the first column
  EXPECT_LT(twoColumns.Button(0)->x(), twoColumns.Button(2)->x());
}

TEST_F(ControlsTest, PagerTabsCannotBeMoved) {
  TPageControl pager;
  pager.AddPage("Detalhes");
  pager.AddPage("Listagem");
  int changes = 0;
  pager.OnChange = [&] { ++changes; };
  // Tabs can be dragged neither through the control nor through its own tab bar.
  EXPECT_FALSE(pager.isMovable());
  EXPECT_FALSE(pager.tabBar()->isMovable());
  EXPECT_EQ(pager.ActivePageIndex(), 0);
  // A change made from code fires OnChange exactly once.
  pager.SetActivePageIndex(1);
  EXPECT_EQ(pager.ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pager.tabText(0), "Detalhes");
}

TEST_F(ControlsTest, GradientPanelShadesFromTopToBottom) {
  TGradientPanel panel;
  // The top colour comes first and the bottom colour second.
  panel.SetColors(QColor(255, 255, 255), QColor(150, 170, 200));
  panel.resize(100, 41);
  // grab renders the panel without showing it on screen.
  const QImage shot = panel.grab().toImage();
  // Near the top the red stays close to the top colour's 255. Near the bottom it has fallen toward
  // the bottom colour's 150.
  EXPECT_GT(QColor(shot.pixel(50, 1)).red(), 245);
  EXPECT_LT(QColor(shot.pixel(50, 39)).red(), 160);
  // Equal pixels at both ends of one row show that the shade changes only with height.
  EXPECT_EQ(shot.pixel(0, 20), shot.pixel(99, 20));  // vertical only
}

TEST_F(ControlsTest, PictureBoxStretchesAndRefusesWhatItCannotRead) {
  QTemporaryDir dir;
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The upper-case extension still loads, so the extension check must ignore case.
  ASSERT_TRUE(image.save(dir.filePath("LOGO.BMP"), "BMP"));
  // The file has a picture extension but holds plain text. This gets past the extension check and
  // fails on reading the content.
  QFile fake(dir.filePath("fake.jpg"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("not a picture");
  fake.close();

  TImage box;
  box.resize(105, 105);
  box.SetStretch(true);
  box.LoadFromFile(dir.filePath("LOGO.BMP"));
  EXPECT_EQ(box.Picture().size(), QSize(20, 10));
  const QImage shot = box.grab().toImage();
  // A 20x10 picture paints red close to both opposite corners of the 105x105 box, so stretching
  // fills the box without keeping the picture's proportions.
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::red));    // stretched to the corners
  EXPECT_EQ(QColor(shot.pixel(102, 102)), QColor(Qt::red));

  // An unknown extension, a missing file and unreadable content all raise the same exception.
  EXPECT_THROW(box.LoadFromFile(dir.filePath("logo.xyz")), EInvalidGraphic);
  EXPECT_THROW(box.LoadFromFile(dir.filePath("missing.bmp")), EInvalidGraphic);
  EXPECT_THROW(box.LoadFromFile(dir.filePath("fake.jpg")), EInvalidGraphic);
  EXPECT_EQ(box.Picture().size(), QSize(20, 10));  // a failed load keeps the picture shown
  // The message names the refused extension, including its dot.
  try {
    box.LoadFromFile(dir.filePath("logo.wmf"));
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file extension (.wmf)");
  }
}

}  // namespace
