// mime_type_of FILE...: the MIME type of each file, one a line, as the desktop's shared MIME
// database (XDG_DATA_DIRS) finds it from the file's name and content.

#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QMimeDatabase database;
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n",
                    qPrintable(database.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name()));
    }
    return 0;
}
