-- What every enemy map shares, run before the map in the map's own state.
-- Offsets are from the enemy generator, which rides with the player:
-- +z ahead, +y up, +x right. The first waypoint is the spawn point.
-- The attack types are globals named as in game/enemy/AttackType.h
-- (AttackNone, FairyAimedBursts, AttackNWay ...).

-- One enemy of the kind along the waypoints ({ x, y, z } each) at the speed.
function fly(kind, attack, speed, points)
  cmd.set(kind)
  for _, p in ipairs(points) do
    cmd.addMovePos(p[1], p[2], p[3])
  end
  cmd.setMoveSpeed(speed)
  cmd.setAttackType(attack)
  cmd.launch()
end

-- An orb hanging ahead at x, y, z; it throws homing shots.
function orb(x, y, z)
  fly("tama", AttackNone, 0, { { x, y, z } })
end

-- n homing orbs on a ring ahead at distance z: radius to the sides, y up and
-- down by rise around height y. They home on their own.
function orbRing(n, z, radius, y, rise)
  for i = 0, n - 1 do
    local a = i / n * math.pi * 2
    fly("ketama", AttackNone, 0, { { math.cos(a) * radius, y + math.sin(a) * rise, z } })
  end
end

-- A line of n vaders across the way, spacing apart at height y and distance
-- z, placed around the player's side offset. Each launch starts from a fresh
-- record: the relative shift is applied to the waypoints in place at every
-- launch.
function vaders(n, z, attack, spacing, y)
  for i = 0, n - 1 do
    cmd.set("vader")
    cmd.setPosRefTarget(1)
    cmd.addMovePos((i - (n - 1) / 2) * spacing, y, z)
    cmd.setAttackType(attack)
    cmd.launch()
  end
end

-- The map's Initialize and Update for a list of waves, { seconds, function }
-- in order of time: each wave runs once the map's clock passes its time, and
-- the map ends itself at endTime once every wave has run. Launches take
-- lifeFactor times their class's life.
function waveMap(waves, endTime, lifeFactor)
  local clock = 0
  local nextWave = 1

  function Initialize()
    clock = 0
    nextWave = 1
    cmd.setLifeMaxFact(lifeFactor)
  end

  function Update(dt)
    clock = clock + dt
    while nextWave <= #waves and waves[nextWave][1] <= clock do
      waves[nextWave][2]()
      nextWave = nextWave + 1
    end
    if nextWave > #waves and clock >= endTime then
      cmd.endScript()
    end
  end
end
