#!/usr/bin/env bash
# Nothing the player made is lost, across real runs of the game in one user folder:
# - a settings store that was damaged (and moved aside) reads as a new game, but the save
#   beside it is kept as save.dat.kept-N, not deleted by the new game's reset;
# - a save.dat that cannot be read is moved aside as save.dat.corrupt-N before the next save
#   point writes a new save.dat.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "$1"; }
bad() { echo "FAIL $1"; fail=1; }
run() {  # script text; runs it in the shared user folder
  printf '%s\n' "$1" >"$dir/play.hws"
  "$bin" --headless --user-dir "$dir/user" --script "$dir/play.hws" >"$dir/out.txt" 2>&1 || {
    bad "play failed: $(tail -3 "$dir/out.txt")"
  }
}
mkdir -p "$dir/user"

# 1. A continued game with progress: a quest started is in save.dat.
run 'scene MyTestScene
setting NewGame "False"
frames 2
call StoryLine/StoryLineHelper.StartQuest MysteriousNeighbor false
expect quests.active contains "MysteriousNeighbor"'
[ -f "$dir/user/save.dat" ] || bad "no save after a quest started"
cp "$dir/user/save.dat" "$dir/progress.dat"

# 2. The settings store is damaged: the next start is a new game, and the progress is kept.
head -c 4096 /dev/urandom >"$dir/user/settings.db"
run 'scene MyTestScene
frames 1
expect quests.active contains "Arrival"
expect quests.active contains "OpenYourHome" within 30
teleport Player @Town/AICar/Car/KeyPlace offset 1.85 -0.85 0 yaw -90
wait 0.5
look-at Town/AICar/Car/KeyPlace/SilverKey
wait 0.2
click Grab_Use_Button
expect settings.NewGame == "False" within 5'
ls "$dir/user" | grep -q '^settings.db.corrupt-1$' || bad "the damaged store was not moved aside"
if cmp -s "$dir/progress.dat" "$dir/user/save.dat.kept-1"; then say "ok   the lost store's save is kept as save.dat.kept-1"
else bad "the old save is not kept whole as save.dat.kept-1"; fi
grep -q "save.dat moved to '.*save.dat.kept-1'" "$dir/user/hushwood.log" || bad "no log line names where the save went"

# Put back by hand, it continues that game (the flag is "False" since the house key was taken
# from the arrival car).
cp "$dir/user/save.dat.kept-1" "$dir/user/save.dat"
run 'scene MyTestScene
frames 2
expect quests.active contains "MysteriousNeighbor"
expect quests.active !contains "Arrival"'

# 3. A damaged save.dat: moved aside at the load, and a save point then writes a fresh one.
printf 'not a save at all' >"$dir/user/save.dat"
run 'scene MyTestScene
frames 2
expect quests.active !contains "MysteriousNeighbor"
call StoryLine/StoryLineHelper.StartQuest SuitableItem false
call SaveController/SaveController.Save'
if [ "$(cat "$dir/user/save.dat.corrupt-1" 2>/dev/null)" = "not a save at all" ]; then say "ok   the damaged save is kept as save.dat.corrupt-1"
else bad "the damaged save.dat is not kept as save.dat.corrupt-1"; fi
run 'scene MyTestScene
frames 2
expect quests.active contains "SuitableItem"'
exit $fail
