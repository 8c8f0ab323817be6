function mpc = shunt
% A controlled shunt at the end of a line: busbar 1 an infinite busbar at 1.0 pu, busbar 2
% drawing 60 MW with its 20 MVAr capacitor (the controlled shunt, 40 MVA rated) over a lossless
% line of 0.1 pu.
mpc.version = '2';
mpc.baseMVA = 100;
%% bus data
%	bus_i	type	Pd	Qd	Gs	Bs	area	Vm	Va	baseKV	zone	Vmax	Vmin
mpc.bus = [
	1	3	0	0	0	0	1	1	0	33	1	1.1	0.9;
	2	1	60	0	0	20	1	1	0	33	1	1.1	0.9;
];
%% generator data
%	bus	Pg	Qg	Qmax	Qmin	Vg	mBase	status	Pmax	Pmin
mpc.gen = [
	1	60	0	300	-300	1	100	1	250	0;
];
%% branch data
%	fbus	tbus	r	x	b	rateA	rateB	rateC	ratio	angle	status	angmin	angmax
mpc.branch = [
	1	2	0	0.1	0	250	250	250	0	0	1	-360	360;
];
