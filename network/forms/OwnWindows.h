#pragma once

// Whether the active window is, or descends from, one of the program's own window classes
// (looked up by the class names of Qt's meta-objects, so no layer needs the others' headers).
bool IsOwnWindowActive();
