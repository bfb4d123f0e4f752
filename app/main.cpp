// elevation-viewer [--help] [--version] [FILE]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "DisplayCheck.h"
#include "data/ElevationState.h"
#include "window/Application.h"
#include "window/Unit1.h"

namespace {

// The state the commands share, alive for the whole run.
data::ElevationState State;

constexpr int kNoDisplay = 1;
constexpr int kUsage = 2;

struct CommandLine {
    std::optional<int> exitNow;  // answered without a window: --help, --version, a usage error
    std::optional<QString> file;
};

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Parsed before the application object exists: --help and --version need no display.
CommandLine ParseCommandLine(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("elevation-viewer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELMO_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows a digital elevation model: a grid file of 492 x 563 whole numbers, or any "
        "elevation raster that GDAL reads (through elevation-convert)."));
    // Our own --help: Qt's adds --help-all, for Qt's options that this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The grid file or raster to open at start."),
                                 QStringLiteral("[FILE]"));
    if (!parser.parse(ArgumentsOf(argc, argv))) {
        Print(stderr, QStringLiteral("elevation-viewer: %1\n").arg(parser.errorText()));
        return {kUsage, std::nullopt};
    }
    if (parser.isSet(help)) {
        // Without an application object Qt cannot know the program's name.
        Print(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                QStringLiteral("elevation-viewer")));
        return {0, std::nullopt};
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("elevation-viewer %1\n").arg(QStringLiteral(KELMO_VERSION)));
        return {0, std::nullopt};
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        Print(stderr, QStringLiteral("elevation-viewer: one FILE at most\n"));
        return {kUsage, std::nullopt};
    }
    if (files.isEmpty()) {
        return {};
    }
    return {std::nullopt, QFileInfo(files.first()).absoluteFilePath()};
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.exitNow) {
        return *commandLine.exitNow;
    }
    if (X11DisplayMissing()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "elevation-viewer: cannot connect to the display \"%s\"\n",
                     display != nullptr ? display : "");
        return kNoDisplay;
    }
    window::TApplication Application(argc, argv);
    window::TForm1 Form1(State);
    Form1.show();
    if (commandLine.file) {
        QTimer::singleShot(0, &Form1,
                           [&Form1, &commandLine] { Form1.OpenNamedFile(*commandLine.file); });
    }
    return Application.Run();
}
