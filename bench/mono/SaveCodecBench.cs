// The standard serializer of the remoting binary format on the record the save benchmarks
// use (bench/nrbf_bench.cpp, Record200): encode and decode times, for the side-by-side
// figure. The record types are tools/nrbf-vectors/SaveTypes.cs. Built as Hushwood.exe so
// that the library name in the stream is the game's.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

static class Bench {
  static SaveData Record200() {
    var d = new SaveData();
    d.activeQuests.Add(new QuestSaveData { questName = "Arrival" });
    d.activeQuests.Add(new QuestSaveData { questName = "FindKey" });
    for (int i = 0; i < 200; ++i) {
      d.objectsInInventory.Add(new InventoryItemToSave {
        name = "item" + i, ID = "5f0c2a8e-7d1b-4c3e-9a6f-" + (100000 + i), type = (InventoryObjType)(i % 10),
        charged = i % 3 == 0, usedInObjID = "", ChargeLevel = (float)i / 200, px = i, py = 1.5f, pz = -i,
        rx = 0, ry = 0, rz = 0, rw = 1, parentTransformName = "Container" });
    }
    d.playerParentTransformName = "null";
    return d;
  }

  // Microseconds per call: the best of five runs of at least 0.3 s each.
  static double Time(Action a) {
    for (int i = 0; i < 200; ++i) a();  // warm-up: the JIT and the serializer's caches
    double best = double.MaxValue;
    for (int run = 0; run < 5; ++run) {
      var sw = Stopwatch.StartNew();
      long n = 0;
      while (sw.Elapsed.TotalSeconds < 0.3) {
        a();
        ++n;
      }
      best = Math.Min(best, sw.Elapsed.TotalMilliseconds * 1000.0 / n);
    }
    return best;
  }

  static void Main() {
    var f = new BinaryFormatter();
    var d = Record200();
    byte[] bytes;
    using (var m = new MemoryStream()) {
      f.Serialize(m, d);
      bytes = m.ToArray();
    }
    double enc = Time(() => {
      using (var m = new MemoryStream(16384)) f.Serialize(m, d);
    });
    double dec = Time(() => {
      using (var m = new MemoryStream(bytes)) f.Deserialize(m);
    });
    Console.WriteLine("mono BinaryFormatter, 200-item record: {0} bytes, encode {1:F1} us, decode {2:F1} us", bytes.Length, enc, dec);
    if (Environment.GetCommandLineArgs().Length > 1) File.WriteAllBytes(Environment.GetCommandLineArgs()[1], bytes);
  }
}
