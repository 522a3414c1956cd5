// Draws the toolbar and button icons into PNG files beside this source (run by scripts/gen-icons).
// Every icon is a round coloured badge with a white sign, so the set reads alike at 24 and 16 pixels.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Signs are drawn on a 24-unit grid and scaled to the icon's size.
using Sign = std::function<void(QPainter&)>;

// Renders the badge and sign at 24 and then 16 pixels and writes each as dir/name_size.png, such
// as "novo_16.png". A failed write is only reported on stderr, and the loop goes on to the next
// size.
void Save(const QString& dir, const QString& name, QColor badge, const Sign& sign) {
  for (int size : {24, 16}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the image. At 16 pixels the factor is 2/3, so the 22-unit ellipse
    // spans about 14.7 pixels.
    p.scale(size / 24.0, size / 24.0);
    // Set after the scale, so the gradient runs top to bottom in grid units at both sizes.
    QLinearGradient shade(0, 0, 0, 24);
    shade.setColorAt(0, badge.lighter(125));
    shade.setColorAt(1, badge.darker(115));
    p.setPen(QPen(badge.darker(140), 1.0));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    // The width is in grid units and is scaled with them. 2.4 stays 2.4 pixels at 24, while 3.0
    // becomes 2 pixels at 16, which keeps the sign from thinning out.
    QPen pen(Qt::white, size == 16 ? 3.0 : 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Signs draw as outlines unless a sign sets a brush itself, as the filled polygons below do.
    p.setBrush(Qt::NoBrush);
    sign(p);
    // Painting must end before the image is saved.
    p.end();
    const QString file = QString("%1/%2_%3.png").arg(dir, name).arg(size);
    if (!image.save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The output directory is the first argument, or the current directory when none is given.
  const QString dir = argc > 1 ? argv[1] : ".";

  Save(dir, "novo", QColor(46, 160, 67), [](QPainter& p) {
    p.drawLine(QPointF(12, 6.5), QPointF(12, 17.5));
    p.drawLine(QPointF(6.5, 12), QPointF(17.5, 12));
  });
  Save(dir, "editar", QColor(33, 110, 200), [](QPainter& p) {
    p.drawLine(QPointF(7.5, 16.5), QPointF(15.5, 8.5));
    // This brush stays set for the rest of this sign, so the final line is drawn with it still in
    // place.
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(6.5, 17.5), QPointF(7, 15), QPointF(9, 17)}));
    p.drawLine(QPointF(14.5, 7.5), QPointF(16.5, 9.5));
  });
  Save(dir, "salvar", QColor(30, 90, 170), [](QPainter& p) {
    p.drawRoundedRect(QRectF(7, 7, 10, 10), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 7, 5, 3));
  });
  Save(dir, "cancelar", QColor(230, 140, 20), [](QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(8, 10);
    arrow.cubicTo(10, 6.5, 17, 7, 17, 12.5);
    arrow.cubicTo(17, 16, 14, 17.5, 11, 17);
    p.drawPath(arrow);
    p.drawLine(QPointF(8, 10), QPointF(8, 6.5));
    p.drawLine(QPointF(8, 10), QPointF(11.5, 10));
  });
  Save(dir, "excluir", QColor(200, 40, 40), [](QPainter& p) {
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
  });
  Save(dir, "sair", QColor(105, 115, 130), [](QPainter& p) {
    p.drawLine(QPointF(7, 12), QPointF(16.5, 12));
    p.drawLine(QPointF(13, 8.5), QPointF(16.5, 12));
    p.drawLine(QPointF(13, 15.5), QPointF(16.5, 12));
  });
  Save(dir, "imagem", QColor(120, 80, 180), [](QPainter& p) {
    p.drawRect(QRectF(6.5, 7.5, 11, 9));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(7.5, 15.5), QPointF(10.5, 11.5), QPointF(12.5, 14), QPointF(14, 12.5),
                             QPointF(16.5, 15.5)}));
  });
  return 0;
}
