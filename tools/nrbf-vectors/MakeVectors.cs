// Makes the save-file test vectors with the standard serializer of the remoting binary
// format, from records that have the game's own class names, in a library named like the
// game's ("Hushwood", version 0.0.0.0). Build it as Hushwood.exe so that the library name
// comes out right:   mcs -out:Hushwood.exe MakeVectors.cs SaveTypes.cs
//
//   mono Hushwood.exe gen DIR     writes DIR/NAME.dat and DIR/NAME.json for every vector
//   mono Hushwood.exe dump FILE   reads FILE with the serializer and prints it as JSON
//
// The JSON has the layout of `savetool dump`: fields by name in file order, the item type by
// name, floats with 9 significant digits (enough to come back as the same 32-bit value).
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class Json {
  static string F(float f) {
    if (float.IsNaN(f)) return "\"NaN\"";
    if (float.IsPositiveInfinity(f)) return "\"Infinity\"";
    if (float.IsNegativeInfinity(f)) return "\"-Infinity\"";
    if (f == 0 && BitConverter.ToInt32(BitConverter.GetBytes(f), 0) != 0) return "-0";
    return f.ToString("G9", CultureInfo.InvariantCulture);
  }
  static string S(string s) {
    if (s == null) return "null";
    var b = new StringBuilder("\"");
    foreach (char c in s) {
      if (c == '"') b.Append("\\\"");
      else if (c == '\\') b.Append("\\\\");
      else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c);
      else b.Append(c);
    }
    return b.Append('"').ToString();
  }
  static string T(InventoryObjType t) {
    return Enum.IsDefined(typeof(InventoryObjType), t) ? S(t.ToString()) : ((int)t).ToString(CultureInfo.InvariantCulture);
  }
  static string Q(List<QuestSaveData> l) {
    if (l == null) return "[]";
    var parts = new List<string>();
    foreach (var q in l) parts.Add("{\"questName\":" + S(q.questName) + "}");
    return "[" + string.Join(",", parts) + "]";
  }
  static string I(List<InventoryItemToSave> l) {
    if (l == null) return "[]";
    var parts = new List<string>();
    foreach (var i in l)
      parts.Add("{\"name\":" + S(i.name) + ",\"ID\":" + S(i.ID) + ",\"type\":" + T(i.type) +
                ",\"charged\":" + (i.charged ? "true" : "false") + ",\"usedInObjID\":" + S(i.usedInObjID) +
                ",\"ChargeLevel\":" + F(i.ChargeLevel) + ",\"px\":" + F(i.px) + ",\"py\":" + F(i.py) +
                ",\"pz\":" + F(i.pz) + ",\"rx\":" + F(i.rx) + ",\"ry\":" + F(i.ry) + ",\"rz\":" + F(i.rz) +
                ",\"rw\":" + F(i.rw) + ",\"parentTransformName\":" + S(i.parentTransformName) + "}");
    return "[" + string.Join(",", parts) + "]";
  }
  public static string Dump(SaveData d) {
    return "{\"activeQuests\":" + Q(d.activeQuests) + ",\"completedQuests\":" + Q(d.completedQuests) +
           ",\"objectsInInventory\":" + I(d.objectsInInventory) + ",\"bullets\":" + I(d.bullets) +
           ",\"batteries\":" + I(d.batteries) + ",\"objectsOutInventory\":" + I(d.objectsOutInventory) +
           ",\"nonInvObjs\":" + I(d.nonInvObjs) + ",\"playerPosition_X\":" + F(d.playerPosition_X) +
           ",\"playerPosition_Y\":" + F(d.playerPosition_Y) + ",\"playerPosition_Z\":" + F(d.playerPosition_Z) +
           ",\"playerRotation_X\":" + F(d.playerRotation_X) + ",\"playerRotation_Y\":" + F(d.playerRotation_Y) +
           ",\"playerRotation_Z\":" + F(d.playerRotation_Z) + ",\"playerRotation_W\":" + F(d.playerRotation_W) +
           ",\"playerParentTransformName\":" + S(d.playerParentTransformName) +
           ",\"hours\":" + d.hours.ToString(CultureInfo.InvariantCulture) +
           ",\"mins\":" + d.mins.ToString(CultureInfo.InvariantCulture) + "}";
  }
}

static class Vectors {
  // A string object of its own: equal text, but not the interned literal.
  static string Own(string s) { return new string(s.ToCharArray()); }

  static InventoryItemToSave Item(string name, string id, InventoryObjType t, float y) {
    return new InventoryItemToSave { name = name, ID = id, type = t, usedInObjID = null, py = y, rw = 1 };
  }

  static SaveData Empty() { return new SaveData(); }

  // Entry by entry, every string different.
  static SaveData Basic() {
    var d = new SaveData();
    d.activeQuests.Add(new QuestSaveData { questName = "Arrival" });
    d.activeQuests.Add(new QuestSaveData { questName = "FindKey" });
    d.completedQuests.Add(new QuestSaveData { questName = "Intro" });
    d.objectsInInventory.Add(new InventoryItemToSave {
      name = "Flashlight", ID = "f-1", type = InventoryObjType.Flashlight, charged = true, usedInObjID = "",
      ChargeLevel = 0.75f, px = 1.5f, py = 2.25f, pz = -3.125f, rx = 0, ry = 0.70710677f, rz = 0, rw = 0.70710677f,
      parentTransformName = "Hands" });
    d.bullets.Add(Item("Dart", "d-1", InventoryObjType.StickyDart, 1));
    d.bullets[0].usedInObjID = "gun-1";
    d.batteries.Add(Item("Battery", "b-1", InventoryObjType.Battery, -60));
    d.batteries[0].ChargeLevel = 0.5f;
    d.batteries[0].usedInObjID = "f-1b";
    d.objectsOutInventory.Add(Item("Hacksaw", "h-1", InventoryObjType.Tool, 0.5f));
    d.nonInvObjs.Add(Item("Note", "n-1", InventoryObjType.Other, 0.25f));
    d.playerPosition_X = 10.5f; d.playerPosition_Y = 1.75f; d.playerPosition_Z = -4;
    d.playerRotation_X = 0; d.playerRotation_Y = 0.38268343f; d.playerRotation_Z = 0; d.playerRotation_W = 0.9238795f;
    d.playerParentTransformName = "null";
    d.hours = 19; d.mins = 59;
    return d;
  }

  // Entry by entry, every string different: every item type, text in three alphabets,
  // the extreme floats and ints, absent strings.
  static SaveData Full() {
    var d = new SaveData();
    string[] quests = { "Arrival", "FindKey", "SaveChildrens", "RiseUp", "Квест", "Misión", "q7", "q8", "q9" };
    foreach (var q in quests) d.activeQuests.Add(new QuestSaveData { questName = q });
    d.activeQuests.Add(new QuestSaveData { questName = null });
    for (int i = 0; i < 5; i++) d.completedQuests.Add(new QuestSaveData { questName = "done" + i });
    float[] extremes = { float.MaxValue, -float.MaxValue, float.Epsilon, -float.Epsilon, 1.17549435E-38f, -0.0f,
                         123456.789f, -1e-7f, 16777216f, 0.1f };
    int n = 0;
    foreach (InventoryObjType t in Enum.GetValues(typeof(InventoryObjType))) {
      var it = new InventoryItemToSave {
        name = "предмет-" + n, ID = "id-" + n + "-ñ", type = t, charged = n % 2 == 0,
        usedInObjID = n == 3 ? "" : (n % 3 == 0 ? null : "in-" + n),
        ChargeLevel = extremes[n % extremes.Length], px = extremes[(n + 1) % extremes.Length],
        py = extremes[(n + 2) % extremes.Length], pz = extremes[(n + 3) % extremes.Length],
        rx = extremes[(n + 4) % extremes.Length], ry = extremes[(n + 5) % extremes.Length],
        rz = extremes[(n + 6) % extremes.Length], rw = extremes[(n + 7) % extremes.Length],
        parentTransformName = n % 4 == 1 ? null : "parent-" + n };
      if (n < 4) d.objectsInInventory.Add(it);
      else if (n < 6) d.bullets.Add(it);
      else if (n < 7) d.batteries.Add(it);
      else if (n < 9) d.objectsOutInventory.Add(it);
      else d.nonInvObjs.Add(it);
      n++;
    }
    d.playerPosition_X = float.MaxValue; d.playerPosition_Y = -float.MaxValue; d.playerPosition_Z = float.Epsilon;
    d.playerRotation_X = -0.0f; d.playerRotation_Y = 1; d.playerRotation_Z = -1; d.playerRotation_W = 0.5f;
    d.playerParentTransformName = "Машина";
    d.hours = int.MaxValue; d.mins = int.MinValue;
    return d;
  }

  // The same string objects used again (literals are interned): written once, then referenced.
  static SaveData Shared() {
    var d = new SaveData();
    d.playerParentTransformName = "null";
    d.activeQuests.Add(new QuestSaveData { questName = "null" });
    d.activeQuests.Add(new QuestSaveData { questName = "Arrival" });
    d.activeQuests.Add(new QuestSaveData { questName = "Arrival" });
    d.completedQuests.Add(new QuestSaveData { questName = "Arrival" });
    for (int i = 0; i < 4; i++) {
      var it = Item(i < 2 ? "Key" : "Dart", "id" + i, InventoryObjType.Key, i);
      it.ID = string.Intern(it.ID);
      it.usedInObjID = "";
      it.parentTransformName = i == 3 ? "id0" : "";
      d.objectsInInventory.Add(it);
    }
    d.nonInvObjs.Add(Item("", "", InventoryObjType.Other, 0));
    return d;
  }

  // Equal texts in different string objects: each is written out in full.
  static SaveData DistinctEqual() {
    var d = new SaveData();
    d.playerParentTransformName = Own("null");
    d.activeQuests.Add(new QuestSaveData { questName = Own("null") });
    d.activeQuests.Add(new QuestSaveData { questName = Own("null") });
    d.objectsInInventory.Add(Item(Own("Key"), Own("Key"), InventoryObjType.Key, 0));
    return d;
  }

  // Lists that grew and shrank, replayed step by step by the tests.
  static SaveData Grown() {
    var d = new SaveData();
    for (int i = 0; i < 20; i++) d.activeQuests.Add(new QuestSaveData { questName = "a" + i });
    for (int i = 0; i < 15; i++) d.activeQuests.RemoveAt(i % d.activeQuests.Count);
    for (int i = 0; i < 5; i++) d.completedQuests.Add(new QuestSaveData { questName = "c" + i });
    d.completedQuests[1] = new QuestSaveData { questName = "c1b" };
    d.completedQuests.RemoveAll(q => q.questName == "c3");
    d.completedQuests.RemoveAll(q => q.questName == "none");
    for (int i = 0; i < 300; i++) d.objectsInInventory.Add(Item("i" + i, "I" + i, (InventoryObjType)(i % 10), i));
    for (int i = 0; i < 290; i++) d.objectsInInventory.RemoveAt(d.objectsInInventory.Count - 1 - (i % 7));
    for (int i = 0; i < 3; i++) d.bullets.Add(Item("b" + i, "B" + i, InventoryObjType.Bullet, i));
    for (int i = 0; i < 5; i++) d.batteries.Add(Item("p" + i, "P" + i, InventoryObjType.Battery, i));
    d.batteries.Clear();
    d.objectsOutInventory.Add(Item("o0", "O0", InventoryObjType.Tool, 0));
    d.objectsOutInventory.Remove(d.objectsOutInventory[0]);
    d.nonInvObjs.Insert(0, Item("n0", "N0", InventoryObjType.Other, 0));
    d.nonInvObjs.Insert(0, Item("n1", "N1", InventoryObjType.Other, 1));
    d.nonInvObjs.Insert(1, Item("n2", "N2", InventoryObjType.Other, 2));
    d.nonInvObjs.Clear();
    d.nonInvObjs.Add(Item("n3", "N3", InventoryObjType.Other, 3));
    d.playerParentTransformName = "null";
    return d;
  }

  static SaveData Items200() {
    var d = new SaveData();
    d.activeQuests.Add(new QuestSaveData { questName = "Arrival" });
    for (int i = 0; i < 200; i++) {
      var it = Item("item" + i, "guid-" + i, (InventoryObjType)(i % 10), i * 0.5f);
      it.px = i; it.pz = -i; it.ChargeLevel = i / 200f; it.usedInObjID = "u" + i; it.parentTransformName = "p" + i;
      it.charged = i % 3 == 0;
      d.objectsInInventory.Add(it);
    }
    d.playerParentTransformName = "null";
    d.hours = 8; d.mins = 30;
    return d;
  }

  // Odd but legal: a list that is null, type numbers with no name, one item in two lists.
  static SaveData Odd() {
    var d = new SaveData();
    d.bullets = null;
    d.objectsInInventory.Add(Item("x", "y", (InventoryObjType)42, 0));
    d.objectsInInventory.Add(Item("z", "w", (InventoryObjType)(-3), 0));
    d.objectsOutInventory.Add(d.objectsInInventory[0]);  // one item object in two lists
    return d;
  }

  public static Dictionary<string, SaveData> All() {
    return new Dictionary<string, SaveData> {
      { "empty", Empty() }, { "basic", Basic() }, { "full", Full() }, { "shared", Shared() },
      { "distinct_equal", DistinctEqual() }, { "grown", Grown() }, { "items200", Items200() }, { "odd", Odd() },
    };
  }
}

static class Program {
  static byte[] Serialize(SaveData d) {
    using (var m = new MemoryStream()) {
      new BinaryFormatter().Serialize(m, d);
      return m.ToArray();
    }
  }

  static int Main(string[] args) {
    var utf8 = new UTF8Encoding(false);
    if (args.Length == 2 && args[0] == "gen") {
      foreach (var kv in Vectors.All()) {
        byte[] bytes = Serialize(kv.Value);
        File.WriteAllBytes(Path.Combine(args[1], kv.Key + ".dat"), bytes);
        File.WriteAllText(Path.Combine(args[1], kv.Key + ".json"), Json.Dump(kv.Value) + "\n", utf8);
      }
      // The basic save with bytes after its end, which a reader must ignore.
      byte[] b = Serialize(Vectors.All()["basic"]);
      var tail = new byte[b.Length + 7];
      Array.Copy(b, tail, b.Length);
      for (int i = 0; i < 7; i++) tail[b.Length + i] = (byte)(0xA0 + i);
      File.WriteAllBytes(Path.Combine(args[1], "trailing.dat"), tail);
      return 0;
    }
    if (args.Length == 2 && args[0] == "dump") {
      try {
        using (var f = File.OpenRead(args[1])) {
          var d = (SaveData)new BinaryFormatter().Deserialize(f);
          var o = new StreamWriter(Console.OpenStandardOutput(), utf8);
          o.Write(Json.Dump(d) + "\n");
          o.Flush();
        }
        return 0;
      } catch (Exception e) {
        Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
        return 1;
      }
    }
    Console.Error.WriteLine("usage: Hushwood.exe gen DIR | dump FILE");
    return 2;
  }
}
