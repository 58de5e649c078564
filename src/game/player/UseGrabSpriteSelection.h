#pragma once
// Which picture the grab/use button shows.
enum class UseGrabSpriteSelection { Grab = 0, Use = 1, Shoot = 2, Reload = 3 };
