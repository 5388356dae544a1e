#pragma once
// The CRT look drawn with SDL's 2D renderer: the picture through the curve
// mesh, the scanlines, and the mask and vignette textures (made only when
// their size or level changes).
#include "video/crt.h"
#include "video/layout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vorblix::crt {

// A texture made from a computed picture, kept while its size and level
// stay. A texture that could not be made is not tried again until they
// change.
struct CachedTexture {
    SDL_Texture* texture = nullptr;
    bool tried = false;
    int width = 0;
    int height = 0;
    int level = 0;
};

// Destroys the texture (when there is one) and forgets it.
void destroy(CachedTexture& cached);

// Draws texture through the mesh (rebuilt first when the area or level
// changed) over the game area {layout.x, layout.y, game_width,
// layout.height}. glow_texture: texture is the 224-wide glow picture rather
// than the 352-wide canvas.
void draw_curved_picture(SDL_Renderer* renderer, CurveMesh& mesh, SDL_Texture* texture, bool glow_texture,
                         int curve_level, int game_width, const Layout& layout);
// One dark line at the right edge of each of the 224 game columns.
void draw_scanlines(SDL_Renderer* renderer, const Layout& layout);
// The shadow mask over the game area, modulating what is drawn.
void draw_mask(SDL_Renderer* renderer, CachedTexture& mask, int level, int game_width, const Layout& layout);
// The darkened edge over the game area, modulating what is drawn.
void draw_vignette(SDL_Renderer* renderer, CachedTexture& vignette, int curve_level, int game_width,
                   const Layout& layout);

}  // namespace vorblix::crt
