#!/usr/bin/env bash
# The engine knows nothing of the game: no includes of game code, and none of the game's
# words that once lived in the engine (animator verbs, figure looks, input actions, places).
# The game supplies those as tables (data/animation, data/figures, its input table, its entry).
# Usage: knows_no_game.sh SRC_ENGINE_DIR
set -u
dir=${1:?usage: knows_no_game.sh SRC_ENGINE_DIR}
fail=0
if grep -rnE '#[[:space:]]*include[[:space:]]*[<"](\.\./)*game/' "$dir" --include='*.h' --include='*.cpp'; then
  echo "engine code includes game code (above)" >&2
  fail=1
fi
words='GetOutFromCar|Tranquilized|Bark_b|Sit_b|Eat_b|Speed_f|CatchUP|CatchUp|SitDown|StandUp|FallForward|FallBack|'
words+='Neighbour|NeighbourFarmer|NeighbourClown|GuardDog|BlackDog|ChildGirl|'
words+='Interact|GrabUse|DevOverlay|TownPlaces|TownPlace|MyTestScene|MainMenu'
if grep -rnwE "$words" "$dir" --include='*.h' --include='*.cpp'; then
  echo "the game's words in engine code (above): move them to the game's tables" >&2
  fail=1
fi
# The check itself must see the engine: an empty or wrong folder would pass anything.
if ! grep -rq 'class Animator' "$dir"; then
  echo "no engine sources under $dir" >&2
  fail=1
fi
exit $fail
