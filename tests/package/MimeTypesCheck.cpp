// The desktop entry offers the viewer for exactly the formats Qt's readers know here: prints
// the difference and exits 1 when a format is missing from MimeType= or listed without a reader.
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: mime_types_check FILE.desktop\n", stderr);
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], file.errorString().toLocal8Bit().constData());
    return 2;
  }
  QSet<QString> listed;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (!line.startsWith(QLatin1String("MimeType="))) continue;
    for (const QString& type : line.mid(9).split(u';', Qt::SkipEmptyParts)) listed.insert(type);
  }
  QSet<QString> readable;
  for (const QByteArray& type : QImageReader::supportedMimeTypes())
    readable.insert(QString::fromLatin1(type));
  int failures = 0;
  for (const QString& type : readable - listed) {
    std::fprintf(stderr, "readable but not listed: %s\n", qPrintable(type));
    ++failures;
  }
  for (const QString& type : listed - readable) {
    std::fprintf(stderr, "listed but not readable: %s\n", qPrintable(type));
    ++failures;
  }
  std::printf("%lld formats listed, %d differences\n", static_cast<long long>(listed.size()),
              failures);
  return failures == 0 ? 0 : 1;
}
