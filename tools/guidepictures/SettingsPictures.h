#pragma once

class PictureFolder;

// The settings window on each of its six pages, filled as opening it fills them.
namespace SettingsPictures {

void draw(PictureFolder &folder);

} // namespace SettingsPictures
