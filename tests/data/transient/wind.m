function mpc = wind
% A wind turbine generator on an infinite busbar: busbar 1 held at 1.0 pu by the infinite
% busbar's source (gen 1), the turbine (gen 2) giving 1 MW there; a 1 MW load at busbar 2 over
% a 0.1 pu line. A doubly fed turbine gives 0.2 MVAr too.
mpc.version = '2';
mpc.baseMVA = 100;
%% bus data
%	bus_i	type	Pd	Qd	Gs	Bs	area	Vm	Va	baseKV	zone	Vmax	Vmin
mpc.bus = [
	1	3	0	0	0	0	1	1	0	11	1	1.1	0.9;
	2	1	1	0	0	0	1	1	0	11	1	1.1	0.9;
];
%% generator data
%	bus	Pg	Qg	Qmax	Qmin	Vg	mBase	status	Pmax	Pmin
mpc.gen = [
	1	0	0	300	-300	1	100	1	250	-250;
	1	1	0.2	0	0	1	2	1	2	0;
];
%% branch data
%	fbus	tbus	r	x	b	rateA	rateB	rateC	ratio	angle	status	angmin	angmax
mpc.branch = [
	1	2	0	0.1	0	250	250	250	0	0	1	-360	360;
];
