#include "toolkit/GuiApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>
#include <cstdlib>
#include <string>

#include "platform/MessageLoop.h"

namespace zenvo::toolkit {
namespace {

QtMessageHandler g_previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg && type != QtCriticalMsg &&
      IsRoutineNoise(context.category ? context.category : "", message.toStdString())) {
    return;
  }
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// The web engine's own processes (the renderer, the zygote) write to the same terminal; they
// keep to fatal errors unless a log level was asked for.
void QuietWebEngineProcesses() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains("--log-level")) return;
  flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// The pages of a program are the platform's own few: one renderer process serves them all and
// none is started ahead of a page (unless the environment already sets the limit).
void ShareOneRenderer() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains("--renderer-process-limit")) return;
  flags += flags.isEmpty() ? "" : " ";
  flags += "--renderer-process-limit=1 --process-per-site";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

bool IsSwitchedOn(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace

bool IsVerbose() {
  return IsSwitchedOn("ZENVO_VERBOSE");
}

bool TracesFrames() {
  return IsSwitchedOn("ZENVO_TRACE_FRAMES");
}

bool IsRoutineNoise(std::string_view category, std::string_view message) {
  if (category.rfind("qt.webengine", 0) == 0) return true;
  for (const char* routine : {"Sandboxing disabled by user.", "No suitable graphics backend found",
                              "This plugin does not support"}) {
    if (message.find(routine) != std::string_view::npos) return true;
  }
  return false;
}

void InitGuiApplication(int& argc, char** argv) {
  ShareOneRenderer();
  if (!IsVerbose()) {
    QuietWebEngineProcesses();
    g_previousHandler = qInstallMessageHandler(QuietHandler);
  }
  if (!QCoreApplication::instance()) {
    // Embedded web pages share one graphics context; it must be asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
  }
  platform::InitApplication(argc, argv);
}

}  // namespace zenvo::toolkit
