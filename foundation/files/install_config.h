#pragma once
// The installation's configuration: the name=value file "Install.cfg" beside the program. It
// holds the values an installation brings along that must not be compiled into the program,
// such as the passphrase of the lab's protected data files.

#include <QString>

namespace woc {

// Full name of the configuration file (program folder + "Install.cfg").
QString GetInstallConfigFileName();

// The value of a name (compared ignoring case, value trimmed of blanks), or `def` when the
// file or the name is missing. The file is read once, on first use.
QString GetInstallConfigValue(const QString& name, const QString& def = {});

// Tests: read another file instead of the one beside the program (empty: that one again).
void SetInstallConfigFileForTests(const QString& fileName);
// Tests: set a value as if the file held it (the file is not read afterwards until reset).
void SetInstallConfigValueForTests(const QString& name, const QString& value);
// Tests: forget everything, so that the next call reads the file again.
void ResetInstallConfig();

} // namespace woc
