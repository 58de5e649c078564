/*
 * Holds the town's authored data as three constant tables (places, named points, story objects)
 * and hands them out by reference, together with the navigation mesh settings. Each table is a
 * static inside its own function, filled at the first call and kept until the program ends, so
 * callers may hold on to references and pointers into it. The rows are positional: a place has
 * camera, look-at point and probe one after the other, all of the same type, and swapping two of
 * them still compiles.
 */
#include "game/core/TownPlaces.h"

namespace {

using K = TownPointCheck;
using O = TownObjectKind;

// name, object, camera, look at, probe, neighbour reaches it
const std::vector<TownPlace>& PlaceTable() {
  // Built on first use: benchmarks and tests read the table from their static initialisers.
  static const std::vector<TownPlace> kPlaces = {
    {"PlayerHouse", "Town/PlayerHouse", {-51, 2.0, 1.5}, {-43.5, 1.5, 13}, {-45, 0.2, 14}, true},
    {"PlayerHouseInside", "Town/PlayerHouse/Living", {-44, 1.9, 11}, {-47.5, 0.9, 16.5}, {-45, 0.2, 12}, true},
    {"PlayerBedroom", "Town/PlayerHouse/Bedroom/PlayerBed", {-42.6, 1.9, 10.8}, {-40.4, 0.5, 13.6}, {-41.2, 0.2, 11.6}, true},
    {"Road", "Town/Roads/MainRoad", {-20, 3, -2}, {20, 0.5, 1}, {0, 0, 0}, true},
    {"RoadOutOfTown", "Town/TownEdge/BarrierWest", {-80, 2.5, -1.5}, {-98, 0.6, 1}, {-93, 0, 1.75}, true},
    {"Shop", "Town/Shop", {-4, 2.0, 1}, {-4, 2.2, 13}, {-4, 0.2, 12}, true},
    {"ShopInside", "Town/Shop/SalesFloor", {-9.5, 2.5, 9.5}, {0, 1.0, 15.5}, {-4, 0.2, 12}, true},
    {"ShopRearDoor", "Town/Shop/ShopZone/Door_Rear", {-6, 1.7, 23}, {-8, 1.2, 18}, {-8, 0, 19.5}, true},
    {"Playground", "Town/Playground", {-27, 2.5, 4.5}, {-27, 0.5, 16}, {-27, 0, 15}, true},
    {"NeighbourHouse", "Town/NeighbourHouse", {12, 2.5, -12}, {4, 2.5, -28}, {4.5, 0.2, -29}, true},
    {"NeighbourHall", "Town/NeighbourHouse/Hall", {4.2, 1.7, -26.8}, {6.5, 1.2, -34}, {4.5, 0.2, -29}, true},
    {"NeighbourTVCorner", "Town/NeighbourHouse/LivingRoom/TVPlace", {1.9, 2.0, -30.6}, {0.2, 0.7, -26.8}, {0.6, 0.2, -29.5}, true},
    {"NeighbourBedroom", "Town/NeighbourHouse/Bedroom/NeighbourBed", {2.5, 4.9, -30.5}, {-0.5, 3.6, -27.5}, {1.5, 3.2, -29.3}, true},
    {"NeighbourKidsRoom", "Town/NeighbourHouse/KidsRoom/Wardrobe_Kids", {11.5, 4.9, -27}, {10.2, 4.0, -30.6}, {10.5, 3.2, -28.8}, true},
    {"NeighbourCar", "Town/NeighbourYard/NeighbourCar", {13, 1.8, -25}, {16, 1.0, -18}, {16, 0, -21}, true},
    {"BasementStairs", "Town/NeighbourHouse/NH_StairsDown", {2.9, -1.0, -33}, {-0.5, -2.5, -35.2}, {1, -2.8, -33}, true},
    {"BasementBoiler", "Town/NeighbourHouse/BM_Boiler/Boiler", {2.6, -1.1, -30.6}, {-0.6, -1.8, -27.6}, {1.2, -2.8, -29.5}, true},
    {"BasementCorridor", "Town/NeighbourHouse/BM_Corridor", {5.5, -1.1, -26.6}, {5.5, -1.6, -36}, {5.5, -2.8, -31}, true},
    {"BasementCage", "Town/NeighbourHouse/BM_Cage/Cage", {8.4, -0.9, -26.3}, {9.9, -1.5, -28.9}, {9.8, -2.8, -28.5}, false},
    {"BasementGenerator", "Town/NeighbourHouse/BM_Generator/PRP_Generator_only", {8.6, -1.1, -31.5}, {11.8, -2.2, -33.5}, {10, -2.8, -35}, true},
    {"Shelter", "Town/NeighbourHouse/BM_Shelter", {4.5, -1.1, -37}, {8.5, -1.6, -38}, {10.5, -2.8, -38.5}, false},
    {"ElevatorBottom", "Town/NeighbourHouse/Elevator", {5.5, -1.1, -36.6}, {5.5, -1.6, -41}, {5.5, -2.8, -38}, false},
    {"ElevatorTop", "Town/NeighbourHouse/LiftShed", {9, 2.0, -37.5}, {5.5, 1.2, -40.5}, {5.5, 0, -38.8}, true},
    {"DangerZone", "Town/DangerZone", {48, 3.5, -24}, {56, 0.5, -42}, {55, 0, -38}, true},
    {"OldBarn", "Town/OldBarn", {56, 2.5, -34}, {60, 2, -50}, {60, 0.2, -49}, true},
    {"SafeZone", "Town/DangerZone/SafeZone", {27, 2.2, -37}, {34, 0.8, -44}, {32.5, 0, -43}, true},
    {"Tunnel", "Town/DangerZone/Tunnel", {31.5, 1.2, -43}, {38, 0.7, -43}, {34.8, 0, -43}, true},
    {"CutDownTree", "Town/CutDownTree", {53, 2, -21}, {60, 4, -28}, {58, 0, -26}, true},
    {"Wires", "Town/NeighbourHouse/BM_Corridor/ElectricWire", {4.6, -1.1, -32}, {7.3, -1.4, -35.6}, {6.5, -2.8, -33.5}, true},
    {"PoliceZone", "Town/PoliceZone", {76, 2.5, -2}, {86, 0.5, -8}, {86, 0, -8}, true},
    {"OldFarm", "Town/OldFarm", {21, 2.5, 33}, {23, 2, 48}, {20.5, 0.2, 46}, true},
    {"FarmBarn", "Town/FarmBarn", {42, 3, 40}, {40, 2.5, 55}, {40, 0.2, 55}, true},
    {"AbandonedHouse", "Town/AbandonedHouse", {-70, 2.5, 22}, {-76, 2, 34}, {-77, 0.2, 33}, true},
    {"AbandonedHouseAttic", "Town/AbandonedHouse/Main/AtticLadder", {-73, 4.9, 34}, {-78.5, 3.3, 33.5}, {-75, 3.2, 34}, false},
    {"AbandonedBarn", "Town/AbandonedBarn", {-72, 3, -6}, {-77, 2, -20}, {-77, 0.2, -21}, true},
    {"AbandonedBarnAttic", "Town/AbandonedBarn/BarnFloor/LoftLadder", {-74, 5.9, -21}, {-80.5, 4.4, -21.2}, {-76, 4.2, -21}, false},
  };
  // In the neighbour's house the probe's height picks the storey: -2.8 is the basement, 0.2 the
  // ground floor and 3.2 the floor above, so NeighbourHall and NeighbourBedroom are probed on
  // different floors. The last column is false for the cage, the shelter, the elevator's bottom
  // and the two attics; a change to the level that lets the neighbour walk to one of them has to
  // turn its flag as well.
  return kPlaces;
}

// The checks have to agree with the place table. The children's spots in the cage and at the lift
// ask only for OnNavMesh, because BasementCage and ElevatorBottom are marked there as out of the
// neighbour's reach. The guards' paths and spawns ask for Reachable, which is judged by the
// neighbour's walk from his own spawn, not by the guard's.
const std::vector<TownPointGroup>& GroupTable() {
  static const std::vector<TownPointGroup> kGroups = {
    {"PlayerStart", false, K::OnGround},
    {"PlayerRespawnPoints", true, K::OnGround},
    {"NeighbourSpawn", false, K::Reachable},
    {"Player_Target", false, K::OnNavMesh},
    {"NeighborPoints", true, K::Reachable},
    {"NeighborPoints/BasementPoints", true, K::Reachable},
    {"NeighbourFinalPoints", true, K::Reachable},
    {"AICarPoints", true, K::OnNavMesh},
    {"GuardPath_1", true, K::Reachable},
    {"GuardPath_2", true, K::Reachable},
    {"GuardSpawn_1", false, K::Reachable},
    {"GuardSpawn_2", false, K::Reachable},
    {"Town/NeighbourHouse/LivingRoom/TVPlace/SleepPoint", false, K::Reachable},
    {"Town/NeighbourHouse/Bedroom/NeighbourBed/SleepPoint", false, K::Reachable},
    {"Town/NeighbourHouse/Elevator/ChildLiftPoint_1", false, K::OnNavMesh},
    {"Town/NeighbourHouse/Elevator/ChildLiftPoint_2", false, K::OnNavMesh},
    {"Town/NeighbourHouse/Elevator/ChildLiftPoint_3", false, K::OnNavMesh},
    {"Town/NeighbourHouse/BM_Cage/Cage/ChildSpot_1", false, K::OnNavMesh},
    {"Town/NeighbourHouse/BM_Cage/Cage/ChildSpot_2", false, K::OnNavMesh},
    {"Town/NeighbourHouse/BM_Cage/Cage/ChildSpot_3", false, K::OnNavMesh},
    {"Town/NeighbourHouse/LivingRoom/HideSpot_Curtain/UnhidePlace", false, K::OnGround},
    {"Town/NeighbourHouse/Bedroom/Wardrobe_Bedroom/UnhidePlace", false, K::OnGround},
    {"Town/NeighbourHouse/KidsRoom/Wardrobe_Kids/UnhidePlace", false, K::OnGround},
    {"Town/NeighbourHouse/JunkRoom/HideSpot_Boxes/UnhidePlace", false, K::OnGround},
    {"Town/AbandonedHouse/Main/AtticLadder/PointUp", false, K::OnGround},
    {"Town/AbandonedHouse/Main/AtticLadder/PointToDescend", false, K::OnGround},
    {"Town/AbandonedBarn/BarnFloor/LoftLadder/PointUp", false, K::OnGround},
    {"Town/AbandonedBarn/BarnFloor/LoftLadder/PointToDescend", false, K::OnGround},
    {"ItemPlaces", true, K::Anchor},
  };
  // ItemPlaces is the one Anchor row: its points need something solid beneath them but no
  // navigation mesh, so a table top will do.
  return kGroups;
}

// Renaming one of these objects in the scene means changing its row here and the script that looks
// it up: AlarmButtonController, for one, searches for PRP_Generator_only by name alone. A row
// speaks for its own object, not for its children: SlidingDoors is a Trigger, while its leaves
// Door_L and Door_R have rows of their own, as plain Objects in spite of their names.
const std::vector<TownStoryObject>& StoryTable() {
  static const std::vector<TownStoryObject> kStory = {
    {"Town/PlayerHouse/yourHouseDoor", O::Door},
    {"Town/PlayerHouse/Living/UniversalChargerPlace", O::Object},
    {"Town/PlayerHouse/Bedroom/PlayerBed", O::Object},
    {"Town/Playground/PlaygroundZone", O::Trigger},
    {"Town/Playground/MissingBoard", O::Object},
    {"Town/Shop/ShopZone", O::Trigger},
    {"Town/Shop/ShopZone/Door_Rear", O::Door},
    {"Town/NeighbourHouse/NH_FrontDoor", O::Door},
    {"Town/NeighbourHouse/NH_StorageDoor", O::Door},
    {"Town/NeighbourHouse/NH_StudyDoor", O::Door},
    {"Town/NeighbourHouse/NH_BedroomDoor", O::Door},
    {"Town/NeighbourHouse/NH_KidsDoor", O::Door},
    {"Town/NeighbourHouse/LivingRoom/TVPlace/SleepTrigger", O::Trigger},
    {"Town/NeighbourHouse/Bedroom/NeighbourBed/SleepTrigger", O::Trigger},
    {"Town/NeighbourHouse/Bedroom/Wardrobe_Bedroom/WardrobeDoorL", O::Door},
    {"Town/NeighbourHouse/Bedroom/Wardrobe_Bedroom/WardrobeDoorR", O::Door},
    {"Town/NeighbourHouse/KidsRoom/Wardrobe_Kids/WardrobeDoorL", O::Door},
    {"Town/NeighbourHouse/BasementZone", O::Trigger},
    // The boiler's effects, the cut wire and its sparks wait hidden until their scripts show them.
    {"Town/NeighbourHouse/BM_Boiler/Boiler/SmokeBurstWhite", O::Inactive},
    {"Town/NeighbourHouse/BM_Boiler/Boiler/ExplosionRoundFire", O::Inactive},
    {"Town/NeighbourHouse/BM_Boiler/Valve", O::Object},
    {"Town/NeighbourHouse/BM_Corridor/Lattice", O::Object},
    {"Town/NeighbourHouse/BM_Cage/Cage/FG_BM_Cage_Door_Shape", O::Door},
    {"Town/NeighbourHouse/BM_Cage/StorageLight", O::Light},
    {"Town/NeighbourHouse/BM_LiftHall/StorageLight_1", O::Light},
    {"Town/NeighbourHouse/BM_Generator/PRP_Generator_only", O::Object},
    {"Town/NeighbourHouse/BM_Generator/PowerButton", O::Object},
    {"Town/NeighbourHouse/BM_Generator/AlarmButton", O::Object},
    {"Town/NeighbourHouse/BM_Corridor/SlidingDoors", O::Trigger},
    {"Town/NeighbourHouse/BM_Corridor/SlidingDoors/Door_L", O::Object},
    {"Town/NeighbourHouse/BM_Corridor/SlidingDoors/Door_R", O::Object},
    {"Town/NeighbourHouse/BM_Corridor/ElectricWire/Wire", O::Object},
    {"Town/NeighbourHouse/BM_Corridor/ElectricWire/Wire_Cuted", O::Inactive},
    {"Town/NeighbourHouse/BM_Corridor/ElectricWire/BombFuse2", O::Inactive},
    {"Town/NeighbourHouse/BM_LiftHall/CodePlate", O::Object},
    {"Town/NeighbourHouse/BM_LiftHall/OpenShelterButton", O::Object},
    {"Town/NeighbourHouse/BM_LiftHall/HidenStorage", O::Object},
    {"Town/NeighbourHouse/BM_LiftHall/ElevatorCallButton", O::Object},
    {"Town/NeighbourHouse/BM_LiftHall/LiftDoorBox_Basement", O::Object},
    {"Town/NeighbourHouse/LiftShed/LiftDoorBox_Outdoor", O::Object},
    {"Town/NeighbourHouse/Elevator/LiftLamp/ElevatorLight", O::Light},
    {"Town/NeighbourHouse/Elevator/ElevatorUpButton", O::Object},
    {"Town/NeighbourHouse/Elevator/ElevatorDownButton", O::Object},
    {"Town/NeighbourHouse/Elevator", O::Trigger},
    {"Town/NeighbourYard/NeighbourCar/car_trunk", O::Door},
    {"Town/AICar/Car/playerPos", O::Object},
    {"Town/AICar/Car/KeyPlace", O::Object},
    {"Town/AICar/Car/ExitPoint", O::Object},
    {"Town/AICar/Car/door_R", O::Door},
    {"Town/AICar/Car/car_trunk", O::Door},
    {"AICarPoints/AICarTarget_3", O::Object},
    {"AICarPoints/AICarTarget_5", O::Object},
    {"Town/DangerZone/DangerousZone", O::Trigger},
    {"Town/DangerZone/SafeZone", O::Trigger},
    {"Town/DangerZone/Tunnel/TunnelStart_W", O::Trigger},
    {"Town/DangerZone/Tunnel/TunnelStart_E", O::Trigger},
    {"Town/CutDownTree", O::Object},
    {"Town/PoliceZone", O::Inactive},
    {"Town/AbandonedHouse/Main/AtticLadder", O::Object},
    {"Town/AbandonedBarn/BarnFloor/LoftLadder", O::Object},
    {"Sun", O::Light},
  };
  return kStory;
}

}  // namespace

const std::vector<TownPlace>& TownPlaces::Places() { return PlaceTable(); }

// Compares whole names, case included, from the first row on: "Shop" passes five rows and stops at
// the sixth, and cannot be taken for ShopInside. It looks at the short name, not the object's
// path. If a name were entered twice, the first row would win. The pointer leads into the static
// table, so the caller must not delete it.
const TownPlace* TownPlaces::Find(std::string_view name) {
  for (const TownPlace& p : PlaceTable())
    if (name == p.name) return &p;
  // An unknown or empty name ends here, so the result needs a test before use.
  return nullptr;
}

const std::vector<TownPointGroup>& TownPlaces::PointGroups() { return GroupTable(); }

const std::vector<TownStoryObject>& TownPlaces::StoryObjects() { return StoryTable(); }

// Starts from a default-constructed set and overrides seven values; whatever is not named here
// keeps the engine's default. The values depend on each other, because radius, climb and tile side
// are all weighed in grid cells: a new cellSize or cellHeight means working them out again.
hw::NavMeshBuildSettings TownPlaces::NavSettings() {
  hw::NavMeshBuildSettings s;
  s.agentRadius = 0.3f;  // the neighbour's capsule; 1 m doors leave him 0.4 m to pass
  // A 1 m door is 1 / 0.15 = 6.67 cells wide; the radius takes 0.3 / 0.15 = 2 cells at each side,
  // which leaves 2.67. With cells of 0.2 m the door would be 5 cells and the radius 1.5, so
  // rounding that up to 2 would leave a single cell.
  s.cellSize = 0.15f;    // two cells of that radius still leave two cells in a doorway
  s.agentHeight = 1.8f;
  // Steps are 0.2 m, but across one cell a steep flight can rise two of them: a fine height
  // grid keeps that within the climb, so that low furniture (over 0.45 m) stays unwalked.
  s.cellHeight = 0.05f;
  // Two steps of 0.2 m make 0.4 m and pass; three make 0.6 m and do not. Raising this above the
  // height of low furniture would let the mesh climb onto it.
  s.agentClimb = 0.45f;
  // A door's carve rebuilds the tile layers it touches one a frame: small tiles keep each of
  // those frames short (a 32-cell layer rebuilds in under 0.2 ms, a 48-cell one in 0.4).
  s.carveTilesPerFrame = 1;
  // Counted in cells, so a tile is 32 x 0.15 = 4.8 m wide. A door that touches four tile layers
  // needs four frames until its carve is complete.
  s.tileSize = 32;
  return s;
}
