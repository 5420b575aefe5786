#pragma once

// What the two demo site generators share: reading the built programs,
// writing the site's files, the quibbit as installed, and their options.
#include "DemoTables.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace demo {

QString Text(std::string_view view);

// Ends the generator with its name and the message on stderr.
[[noreturn]] void Fail(const QString& message);

// "--name value" pairs; an option not in `known`, or a name without a value,
// ends the generator with `usage`.
QMap<QString, QString> ParseOptions(int argc, char** argv, const QStringList& known,
                                    const QString& usage);

std::string ReadProgram(const QString& path);
void WriteOut(const QString& path, std::string_view bytes, bool executable = false);

// The quibbit as installed: the build with its window title, name, class and
// version appended, so each installed copy is a file of its own.
std::string QuibbitFile(const std::string& program, const DemoQuibbit& q, std::string_view version);

} // namespace demo
