// The plug-in's own resources: dialog templates, icons and cursors, named
// by the numbers and texts the code asks for. The plug-in installs them
// once under its instance before any of its dialogs opens.
#pragma once
#include "platform/types.h"

// Registers every table of this folder; returns the plug-in's instance.
// Safe to call more than once.
plat::hinstance fenwold_resources_install();
