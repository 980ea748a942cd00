// The yardstick for the ticker's start-up and memory: a minimal Qt 6 frameless window
// of the bar's size at the bottom of the screen that quits after its first paint.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class Bar : public QWidget {
  public:
    Bar() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(15, 32, 63));
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bar bar;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    bar.setGeometry(area.left(), area.bottom() + 1 - 67, area.width(), 67);
    bar.show();
    return QApplication::exec();
}
