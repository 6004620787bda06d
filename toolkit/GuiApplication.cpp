#include "toolkit/GuiApplication.h"

#include <QApplication>

#include "platform/MessageLoop.h"

namespace zenvo::toolkit {

void InitGuiApplication(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    // Embedded web pages share one graphics context; it must be asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
  }
  platform::InitApplication(argc, argv);
}

}  // namespace zenvo::toolkit
