// The image view widget in a main window: open a picture, reset the view, select with the crop
// band. Right-drag zooms to a band (or selects one in crop mode), left-drag pans, the corner
// square resets.
#include <qximageview/ImageEffectWidget.h>

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* view = new qx::ImageEffectWidget;
  window.setCentralWidget(view);

  auto open = [&](const QString& file) {
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
      QMessageBox::warning(&window, "Open", file + ": " + reader.errorString());
      return;
    }
    view->setImage(image);
    window.setWindowTitle(file);
  };

  QToolBar* tools = window.addToolBar("View");
  tools->addAction("Open…", [&] {
    const QString file = QFileDialog::getOpenFileName(&window, "Open a picture");
    if (!file.isEmpty()) open(file);
  });
  tools->addAction("Reset", view, &qx::ImageEffectWidget::reset);
  QAction* crop = tools->addAction("Crop mode");
  crop->setCheckable(true);
  QObject::connect(crop, &QAction::toggled, view, &qx::ImageEffectWidget::setCropMode);
  QObject::connect(view, &qx::ImageEffectWidget::selectionChanged, [&](const QRect& r) {
    window.statusBar()->showMessage(r.isNull() ? QString()
                                               : QString("Selection: %1, %2, %3 × %4")
                                                     .arg(r.x())
                                                     .arg(r.y())
                                                     .arg(r.width())
                                                     .arg(r.height()));
  });

  if (argc > 1) open(QString::fromLocal8Bit(argv[1]));
  window.resize(720, 540);
  window.show();
  return app.exec();
}
