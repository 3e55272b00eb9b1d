// Combinational logic for the port and evaluation tests: a bitwise AND, an inverter, a
// 2:1 multiplexer and an equality flag.
module logic(input [7:0] a, input [7:0] b, input s, output [7:0] y_and, output [7:0] y_not,
             output [7:0] y_mux, output eq);
  assign y_and = a & b;
  assign y_not = ~a;
  assign y_mux = s ? b : a;
  assign eq = a == b;
endmodule
