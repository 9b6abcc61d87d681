/*
 * Looks for the platform plugin file whose metadata lists a given key, in the folders the toolkit
 * searches, and reports what the dynamic loader says is wrong with it. Files are matched by their
 * metadata without being loaded. Only the first file that matches is checked, and
 * CheckSharedObject decides between missing libraries, a loader error, or no problem at all.
 */
#include "platform/qt/platform_plugin_problem.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <algorithm>

#include "platform/qt/shared_object_check.h"

namespace {

// The folders holding platform plugins, in the toolkit's order: the one named by
// QT_QPA_PLATFORM_PLUGIN_PATH, then platforms/ in each library path.
QStringList PlatformPluginFolders() {
    QStringList folders;
    if (const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
        !direct.isEmpty()) {
        folders << direct;
    }
    for (const QString& path : QCoreApplication::libraryPaths()) {
        folders << path + QLatin1String("/platforms");
    }
    return folders;
}

// A plugin's keys are in the metadata the toolkit reads from the file without
// loading it.
bool HasKey(const QString& file, const QString& key) {
    // A file that is no plugin, or that has no keys, gives an empty array and so no match.
    const QJsonArray keys = QPluginLoader(file)
                                .metaData()
                                .value(QLatin1String("MetaData"))
                                .toObject()
                                .value(QLatin1String("Keys"))
                                .toArray();
    // Keys are compared without regard to case, so "XCB" matches a request for "xcb".
    return std::any_of(keys.begin(), keys.end(), [&](const QJsonValue& value) {
        return value.toString().compare(key, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

std::optional<PluginLoadProblem> PlatformPluginProblem(std::string_view key) {
    const QString wanted = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    for (const QString& folder : PlatformPluginFolders()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            if (!HasKey(file.absoluteFilePath(), wanted)) {
                continue;
            }
            const std::string path = QFile::encodeName(file.absoluteFilePath()).toStdString();
            SharedObjectProblem problem = CheckSharedObject(path);
            // The first file with the key decides: if it loads cleanly, later files with the same
            // key are not tried.
            if (problem.missingLibraries.empty() && problem.loaderError.empty()) {
                return std::nullopt;
            }
            return PluginLoadProblem{std::move(problem.missingLibraries),
                                     std::move(problem.loaderError)};
        }
    }
    return std::nullopt;
}
