#pragma once

class PictureFolder;

// The small windows: add device, delete confirmation, go to time, the hijack request, the
// report and import progress, a report's closing box and the backup manager.
namespace DialogPictures {

void draw(PictureFolder &folder);

} // namespace DialogPictures
