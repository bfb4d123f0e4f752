/*
 * Decides from a view request's shape alone whether it gets a quick first picture.
 */
#include "converter/ViewPreview.h"

namespace converter {

bool WantsPreview(const exchange::ViewRequest& view) {
    const bool shrinking = view.across > 1 || view.down > 1;
    const double pixels = view.columns * view.across * view.rows * view.down;
    return shrinking && pixels >= PreviewFromPixels;
}

}  // namespace converter
