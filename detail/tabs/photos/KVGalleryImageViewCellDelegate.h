#pragma once

// Told by a thumbnail of the photo grid that the user tapped it.
class KVGalleryImageViewCellDelegate
{
public:
    virtual ~KVGalleryImageViewCellDelegate() = default;
    // The tapped thumbnail's position in the photo list (0-based).
    virtual void didSelectCellWithTag(int position) = 0;
};
