// The save file's record types: their names, field order and types are what the stream
// records. Shared by the vector maker and the codec benchmark (bench/mono).
using System;
using System.Collections.Generic;

public enum InventoryObjType { Key, Tool, Weapon, Trap, Bullet, Tranquilizer, StickyDart, Flashlight, Battery, Other }

[Serializable]
public class QuestSaveData {
  public string questName;
}

[Serializable]
public class InventoryItemToSave {
  public string name;
  public string ID;
  public InventoryObjType type;
  public bool charged;
  public string usedInObjID;
  public float ChargeLevel;
  public float px, py, pz;
  public float rx, ry, rz, rw;
  public string parentTransformName;
}

[Serializable]
public class SaveData {
  public List<QuestSaveData> activeQuests = new List<QuestSaveData>();
  public List<QuestSaveData> completedQuests = new List<QuestSaveData>();
  public List<InventoryItemToSave> objectsInInventory = new List<InventoryItemToSave>();
  public List<InventoryItemToSave> bullets = new List<InventoryItemToSave>();
  public List<InventoryItemToSave> batteries = new List<InventoryItemToSave>();
  public List<InventoryItemToSave> objectsOutInventory = new List<InventoryItemToSave>();
  public List<InventoryItemToSave> nonInvObjs = new List<InventoryItemToSave>();
  public float playerPosition_X, playerPosition_Y, playerPosition_Z;
  public float playerRotation_X, playerRotation_Y, playerRotation_Z, playerRotation_W;
  public string playerParentTransformName;
  public int hours, mins;
}
