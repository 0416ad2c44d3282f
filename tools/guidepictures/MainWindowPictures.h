#pragma once

class PictureFolder;

// The main window with meters in every state a row can show, a lamp's tool tip, and each
// kind of lamp on its own.
namespace MainWindowPictures {

void draw(PictureFolder &folder);

} // namespace MainWindowPictures
