#include "windows/app/GuiApplication.h"

#include <QApplication>

#include "platform/MessageLoop.h"

namespace zenvo::windows {

void InitGuiApplication(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    // Embedded web pages share the widgets' graphics context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
  }
  platform::InitApplication(argc, argv);
}

}  // namespace zenvo::windows
