// A top-level escaped name that prints like a flattened submodule net.
module sub(input a, output s);
  assign s = ~a;
endmodule

module top(input a, input b, output y, output z);
  wire \u1.s ;
  assign \u1.s = a & b;
  sub u1(.a(a), .s(y));
  assign z = \u1.s ;
endmodule
