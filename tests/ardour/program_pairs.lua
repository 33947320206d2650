-- Headless program choices as Ardour's preset box makes them, with no plug-in editor open. Run
-- through run.sh (mode "pairs").
--
-- ardour7-lua program_pairs.lua <work-dir> pair <A> <B> [read]
--   In a saved session, the instance on track "Test" takes program A, the engine processes a
--   second with no control read (with "read": one read of every control), the instance takes
--   program B and every control is read at once, the way Ardour's generic view reads them when a
--   preset loads. Each must already hold B's value: the values of a fresh instance on track
--   "Reference" that took B before the second of processing. The session is saved at the end;
--   run.sh compares the saved states.
-- ardour7-lua program_pairs.lua <work-dir> choices <count>
--   <count> choices alternating over two instances, every control read after each; each choice
--   must return (a hang shows as run.sh's timeout).

local dir  = arg[1] or error ("usage: program_pairs.lua <work-dir> pair <A> <B> [read] | choices <count>")
local mode = arg[2]
local rate = 48000

local here = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$") or "."
local T = dofile (here .. "/common.lua")
local say, check, fatal = T.say, T.check, T.fatal

fatal (create_session (dir .. "/session", "lantern", rate), "create session")

local snapshot
local choose = T.choose

if mode == "pair" then
	local a, b = tonumber (arg[3]), tonumber (arg[4])
	local read_between = arg[5] == "read"
	local test = T.add_lantern ("Test", true)
	local ref = T.add_lantern ("Reference", false)
	fatal (a and b and test.programs[a] and test.programs[b], "programs " .. tostring (arg[3]) .. " and " .. tostring (arg[4]))
	fatal (Session:save_state ("", false, false, false, false, false) == 0, "save the new session")
	T.roll ()

	local pa, pb = test.programs[a], test.programs[b]
	-- run.sh finds the preset files by these labels.
	say (string.format ("PROGRAMS %s\t%s", pa.label, pb.label))
	choose (ref, ref.programs[b])
	choose (test, pa)
	T.run_for (rate)
	local expected = T.parameters (ref)
	if read_between then T.parameters (test) end
	local took = choose (test, pb)
	local now = T.parameters (test)
	-- Saved at once, as a user would: a value Ardour set back may yet be overwritten later.
	T.save ()

	local differing, total, shown = 0, 0, {}
	for k, v in pairs (expected) do
		total = total + 1
		if math.abs (now[k] - v) > 1e-6 then
			differing = differing + 1
			shown[#shown + 1] = string.format ("%s %.6g for %.6g", test.plugin:parameter_label (k), now[k], v)
		end
	end
	say (string.format ("PAIR %d \"%s\" -> %d \"%s\"%s: load_preset returned in %.1f ms; %d of %d controls read right after it differ from the program's%s",
	                    a, pa.label, b, pb.label, read_between and " (one read between)" or "", took / 1000,
	                    differing, total, #shown > 0 and (": " .. table.concat (shown, ", ")) or ""))
	check (differing == 0, "controls read right after load_preset hold other values than the program's")
	check (test.plugin:last_preset ().uri == pb.uri, "Ardour does not show the chosen program")
	test, ref = nil, nil
	-- And again once the engine has run on: nothing may arrive late that edits the program.
	snapshot = "settled"
elseif mode == "choices" then
	local count = tonumber (arg[3] or "20")
	local instances = { T.add_lantern ("Synth 1", true), T.add_lantern ("Synth 2", true) }
	T.roll ()
	local order = { 117, 72, 33, 92, 5, 127, 64, 0, 14, 100, 40 }
	local slowest = 0
	for k = 1, count do
		local inst = instances[1 + (k - 1) % 2]
		local pr = inst.programs[order[1 + (k - 1) % #order] % inst.n_programs]
		say (string.format ("CHOICE %d: instance %d takes \"%s\"", k, 1 + (k - 1) % 2, pr.label))
		local took = choose (inst, pr)
		T.parameters (inst)
		slowest = math.max (slowest, took)
		say (string.format ("CHOICE %d: returned in %.1f ms", k, took / 1000))
		T.run_for (rate / 10)
	end
	say (string.format ("CHOICES %d over two instances, slowest %.1f ms", count, slowest / 1000))
	instances = nil
else
	fatal (false, "unknown mode " .. tostring (mode))
end

T.finish (snapshot)
