#pragma once

class PictureFolder;

// The audiogroup window on an hour of programme loudness: live, three programmes on the
// bar, a loud passage over the thresholds.
namespace AgViewPicture {

void draw(PictureFolder &folder);

} // namespace AgViewPicture
