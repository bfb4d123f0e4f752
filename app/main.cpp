// elevation-viewer [--help] [--version] [FILE]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "DisplayCheck.h"
#include "data/ElevationState.h"
#include "window/Application.h"
#include "window/LocalName.h"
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

// Every byte of the arguments kept: a file's name need not be UTF-8 (window::NameFromLocal).
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << window::NameFromLocal(argv[i]);
    }
    return arguments;
}

// The file named from the current folder, in bytes: Qt's own way reads the folder's name as
// UTF-8 and may lose bytes of it.
QString AbsoluteName(const QString& file) {
    std::error_code error;  // a current folder that was removed: the name as given
    const std::filesystem::path absolute =
        std::filesystem::absolute(window::LocalName(file), error);
    return error ? file : window::NameFromLocal(absolute.string());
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
    return {std::nullopt, AbsoluteName(files.first())};
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.exitNow) {
        return *commandLine.exitNow;
    }
    X11DisplayCheck display;
    if (display.Missing()) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "elevation-viewer: cannot connect to the display \"%s\"\n",
                     name != nullptr ? name : "");
        return kNoDisplay;
    }
    window::TApplication Application(argc, argv);
    display.Release();  // Qt holds its own connection now
    window::TForm1 Form1(State);
    Form1.KeepConverterAhead(true);
    Form1.show();
    if (commandLine.file) {
        QTimer::singleShot(0, &Form1,
                           [&Form1, &commandLine] { Form1.OpenNamedFile(*commandLine.file); });
    }
    return Application.Run();
}
