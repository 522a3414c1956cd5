// What the program's entry sets up around its windows: the title, where errors are told, and
// the one connection module.
#pragma once

class TConexao;

// Sets the application title (the process's and the toolkit's) and sends the standard error
// report, and the errors datasets cannot hand to a caller, to the toolkit's message box.
void InstallProgramServices();

// The program's connection module, made on first use and kept to the end of the run.
TConexao& ProgramConexao();

// What creating the module does: the settings lookup and connect; an error is reported and
// the program goes on with the connection closed.
void CreateProgramConexao();
